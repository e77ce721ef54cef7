/*
 * Hands the installed program over to its updater and reads the same description back. After a
 * Yes, the description is written to the shared folder, the updater is looked for beside the
 * program, copied to the shared folder and started through the function passed in. Each step that
 * fails ends the run with its own result, so the copy is never started without a complete hand-off
 * file. The reader shares the section and key names with the writer, so both must change together.
 */
#include "startup/AggiornamentoOnLine.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "archive/FileIni.h"
#include "archive/Percorsi.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"

namespace {
// The three keys go into a file of their own beside the hand-off file, which then takes its place
// in one step: the updater never finds a file with only some of the keys, and a shared folder
// that is full keeps the old file whole.
EsitoSalvataggio ScriviProgrammaInf(const Contesto& c) {
    const QString file = UnisciPercorso(c.CartellaCondivisa, NomeFileProgrammaInf);
    const QString nuovo = file + QStringLiteral(".nuovo");
    // The keys are added one call at a time to the same file, so a leftover from an interrupted
    // run must go first or its content could mix with the new.
    QFile::remove(nuovo);
    EsitoSalvataggio scritto =
        ScriviFileIni(nuovo, SezioneProgrammaInf, ChiaveProgrammaInfProgramma, NomeProgramma);
    if (scritto) {
        scritto = ScriviFileIni(nuovo, SezioneProgrammaInf, ChiaveProgrammaInfVersione,
                                c.VersioneProgramma);
    }
    if (scritto) {
        scritto = ScriviFileIni(nuovo, SezioneProgrammaInf, ChiaveProgrammaInfPercorso,
                                c.CartellaProgramma);
    }
    if (scritto && !RinominaSostituendo(nuovo, file)) {
        scritto = EsitoSalvataggio::Fallito(QStringLiteral("il file non può essere rinominato"));
    }
    if (!scritto) {
        QFile::remove(nuovo);
    }
    return scritto;
}
}  // namespace

bool AvviaStaccato(const QString& programma) {
    // The path is passed apart from the empty argument list, so spaces in it do not split it.
    return QProcess::startDetached(programma, {});
}

EsitoConsegna AggiornamentoOnLine(const Contesto& c, const AvviaProgramma& avvia) {
    if (c.dialoghi->Messaggio(
            QStringLiteral("Controllare su internet la presenza di aggiornamenti?"), Icona::Domanda,
            Pulsanti::SiNo) != Risposta::Si) {
        return EsitoConsegna::Rifiutato;
    }
    // The outcome is held, not acted on yet: if the updater is missing too, the user is told only
    // that.
    const EsitoSalvataggio scritto = ScriviProgrammaInf(c);

    const QString aggiornatore = UnisciPercorso(c.CartellaProgramma, NomeAggiornatore);
    if (!QFileInfo(aggiornatore).isFile()) {
        c.dialoghi->Messaggio(QStringLiteral("Funzione non disponibile"), Icona::Avviso);
        return EsitoConsegna::AggiornatoreMancante;
    }

    // Without its hand-off file the updater would not know what to update: it is not started.
    const QString copia = UnisciPercorso(c.CartellaCondivisa, NomeCopiaAggiornatore);
    // A failed write skips the copy and becomes this result, so one message serves both failures,
    // with the cause in brackets.
    const EsitoSalvataggio copiato =
        scritto ? CopiaSostituendo(aggiornatore, copia, true) : scritto;
    if (!copiato) {
        c.dialoghi->Messaggio(
            QStringLiteral("Impossibile preparare l'aggiornamento: la cartella condivisa \"") +
                c.CartellaCondivisa + QStringLiteral("\" non può essere scritta (") +
                copiato.errore + QStringLiteral(")."),
            Icona::Errore);
        return EsitoConsegna::NonPreparato;
    }
    if (!avvia(copia)) {
        c.dialoghi->Messaggio(
            QStringLiteral("Impossibile avviare il programma di aggiornamento \"") + copia +
                QStringLiteral("\"."),
            Icona::Errore);
        return EsitoConsegna::NonAvviato;
    }
    return EsitoConsegna::Avviato;
}

std::optional<ProgrammaInstallato> LeggiProgrammaInf(const QString& cartellaCondivisa) {
    const QString file = UnisciPercorso(cartellaCondivisa, NomeFileProgrammaInf);
    ProgrammaInstallato p{
        LeggiFileIni(file, SezioneProgrammaInf, ChiaveProgrammaInfProgramma).trimmed(),
        LeggiFileIni(file, SezioneProgrammaInf, ChiaveProgrammaInfVersione).trimmed(),
        LeggiFileIni(file, SezioneProgrammaInf, ChiaveProgrammaInfPercorso).trimmed()};
    // Values are already trimmed, so a version of blanks alone counts as missing and discards the
    // other two.
    if (p.programma.isEmpty() || p.versione.isEmpty() || p.cartella.isEmpty()) {
        return std::nullopt;
    }
    return p;
}
