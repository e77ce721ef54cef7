#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "core/CodiciErrore.h"
#include "core/Compilazione.h"

class Dialoghi;
class ElencoStampanti;

// The values that live for the whole run, owned by the program and handed to every window and
// routine that needs them, so that a test can build any window on a temporary archive.
struct Contesto {
    // The archive in use and where it was chosen.
    QString PercorsoArchivio;
    QString NomeArchivio;
    QString PercorsoCartellaArchivi;

    QString VersioneProgramma = QStringLiteral(TARVENNA_VERSIONE);

    // Folders settled by the startup window.
    QString CartellaProgramma;
    QString CartellaImpostazioni;
    QString CartellaCondivisa;
    QString CartellaArchiviPredefinita;

    bool PasswordVerificata = false;
    bool RitornoDaConfigurazione = false;
    bool NuovoArchivioCreato = false;

    // Configuration values read by printing and the automatic save.
    bool VisualizzaLogoConfigurato = false;
    bool VisualizzaIntestazioneConfigurato = false;
    QString PercorsoBackupConfigurato;

    // The archive's printer and whether it is installed here: the stored name, and the device
    // name, driver and port of the printer the last successful search found.
    QString NomeStampantePredefinita;
    QString StampantePredefinita;
    QString DriverStampantePredefinita;
    QString PortaStampantePredefinita;
    bool StampanteTrovata = false;
    // The installed printers; none (null) where the program runs without them.
    const ElencoStampanti* stampanti = nullptr;

    // The user's own settings on this computer (the main window's size); empty: none kept.
    QString FileImpostazioniUtente;

    QString DataCalendario;
    QString CartellaEsportazione;

    // Failures handed to GestioneErroreDB during the operation under way: every operation starts
    // it again from 0, so each one has its full retries however busy the office has been.
    int ContatoreErrori = 0;
    // How long a load or the structure check waits, in all, for an archive that another copy
    // holds, before it reports it busy. Tests set it low.
    double AttesaMassimaSecondi = 30.0;
    // How many operations that process events are under way (a wait for a busy archive, a page
    // awaited, a printout drawn), and what was asked meanwhile that would delete a window: it
    // runs once they have all ended (core/OperazioneInCorso.h).
    int OperazioniInCorso = 0;
    struct RichiestaRinviata {
        QPointer<QObject> destinatario;
        std::function<void()> richiesta;
    };
    QList<RichiestaRinviata> RichiesteRinviate;

    // Never null while the program runs; tests put a scripted implementation here.
    Dialoghi* dialoghi = nullptr;

    // Shows the notice that the archive is busy (the wait window, or a line on the console).
    std::function<void()> MostraAttesa;
    // Shows the notice of a long piece of work the user did not ask for and would otherwise wait
    // on with nothing said (an older archive prepared for this version at its first opening);
    // an empty text takes it away. Empty where there is no one to tell.
    std::function<void(const QString&)> MostraLavoro;
    // Lets the interface process its pending events; empty where there is none.
    std::function<void()> ElaboraEventi;
    // Ends the program at once with the given exit code.
    std::function<void(int)> Termina;

    // The steps of the main window's load that belong to other windows (configuration, password,
    // printer, automatic save), each plugged in here by its own code. An empty step does nothing;
    // an empty password gate accepts. Each gives back the archive failure that stopped it, so
    // that the load can create a missing archive or wait for a busy one.
    struct PassiApertura {
        std::function<ErroreDB()> CaricaConfigurazione;
        // Sets PasswordVerificata.
        std::function<ErroreDB()> VerificaPassword;
        // LeggiStampantePredefinita then CercaStampantePredefinita: sets StampanteTrovata.
        std::function<ErroreDB()> StampantePredefinita;
        std::function<ErroreDB()> ControllaSalvataggioAutomatico;
    };
    PassiApertura passiApertura;

    // The archive used when a chosen path turns out not to be valid.
    QString PercorsoArchivioPredefinito() const;
};
