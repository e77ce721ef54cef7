#include "app/Programma.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "archive/AccessoServer.h"
#include "archive/IndirizzoServer.h"
#include "archive/ui/Attendere.h"
#include "archive/ui/AvvisoLavoro.h"
#include "archive/ui/F_CreazioneDB.h"
#include "config/Configurazione.h"
#include "config/Password.h"
#include "config/ui/F_Configurazioni.h"
#include "config/ui/F_Pass.h"
#include "core/Dialoghi.h"
#include "core/OperazioneInCorso.h"
#include "core/ui/Finestre.h"
#include "invoice/ui/F_Allegati.h"
#include "invoice/ui/F_ImportaFatture.h"
#include "legacy/LetturaJet.h"
#include "output/Stampanti.h"
#include "output/ui/F_SelezioneStampante.h"
#include "schedule/ui/F_Tarvenna.h"
#include "startup/Avvio.h"
#include "startup/Backup.h"
#include "startup/ui/AvvioSelezione.h"

Programma::Programma(Contesto& c, QObject* parent)
    : QObject(parent),
      c_(c),
      attesa_(std::make_unique<Attendere>()),
      lavoro_(std::make_unique<AvvisoLavoro>()) {
    c_.MostraAttesa = [this] { attesa_->Mostra(); };
    c_.MostraLavoro = [this](const QString& testo) { lavoro_->Mostra(testo); };
    c_.ElaboraEventi = [] { QApplication::processEvents(); };
    c_.passiApertura.ControllaSalvataggioAutomatico = [this] {
        return ControllaSalvataggioAutomatico(c_);
    };
    // The program ends by its own road only (annulla, Fine, the startup window's close box, a
    // refused password). Between the startup window hiding and the main window showing, a message
    // box or the creation window may be all there is on screen: Qt would end the program when
    // the user closed it, after the archive was created and before its window opened.
    QApplication::setQuitOnLastWindowClosed(false);
    c_.stampanti = &stampanti_;
    c_.passiApertura.CaricaConfigurazione = [this] { return CaricaConfigurazione(c_); };
    c_.passiApertura.VerificaPassword = [this] {
        return VerificaPassword(c_, [this] { return ChiediPasswordConFinestra(c_); });
    };
    c_.passiApertura.StampantePredefinita = [this] { return AggiornaStampantePredefinita(c_); };
}

Programma::~Programma() {
    // The windows hold the context by reference: none may outlive the program that owns it.
    delete configurazione_.data();
    if (principale_) {
        principale_->disconnect(this);
        delete principale_.data();
    }
    delete avvio_.data();
}

void Programma::Avvia(const QStringList& argomenti) {
    if (argomenti.size() == 1) {
        // Opening a file ("open with", or a path on the command line) publishes that archive as
        // the startup window's OK does, so the next start offers it again.
        SistemaCartelle(c_);
        if (ArchivioSuServer(argomenti.front())) {
            ApriSuServer(argomenti.front());
            return;
        }
        const QFileInfo archivio(argomenti.front());
        // The main window creates an archive it does not find: a new archive named on purpose
        // (an ".mdb" name in a folder that exists) is made, but a typing slip in the folder, an
        // option or another kind of name must not become an empty archive the next start offers.
        const bool nuovo =
            !archivio.exists() && archivio.absoluteDir().exists() &&
            archivio.fileName().endsWith(QLatin1String("mdb"), Qt::CaseInsensitive) &&
            !argomenti.front().startsWith(QLatin1Char('-'));
        if (!archivio.isFile() && !nuovo) {
            c_.dialoghi->Messaggio(
                QStringLiteral("L'archivio indicato non esiste: ") + argomenti.front(),
                Icona::Errore);
            MostraAvvio();
            return;
        }
        if (archivio.isFile() && FileJet(archivio.absoluteFilePath())) {
            // A file of the earlier Windows program cannot be opened, only imported: the startup
            // window shows it chosen, as if picked from its list, and offers the import.
            MemorizzaPercorso(c_, archivio.absolutePath(), archivio.fileName());
            MostraAvvio();
            static_cast<AvvioSelezione*>(avvio_.data())->OffriImportazione();
            return;
        }
        AggiornaDBPath_e_Variabili(c_, archivio.absolutePath(), archivio.fileName());
        MemorizzaPercorso(c_, archivio.absolutePath(), archivio.fileName());
        ApriPrincipale();
        return;
    }
    MostraAvvio();
}

void Programma::ApriSuServer(const QString& indicato) {
    const QString percorso = PercorsoArchivioAssoluto(indicato);
    IndirizzoServer indirizzo;
    if (const ErroreDB e = LeggiIndirizzoServer(percorso, indirizzo); !e.ok()) {
        c_.dialoghi->Messaggio(
            e.codice == CodiciErrore::FileNonTrovato
                ? QStringLiteral("L'archivio indicato non esiste: ") + indicato
                : QStringLiteral("L'archivio indicato non si può aprire: ") + e.descrizione,
            Icona::Errore);
        MostraAvvio();
        return;
    }
    if (IndirizzoDelServer(percorso)) {
        // An address names no file in an archives folder: it is the archive of this run only,
        // and the next start offers the folder and archive chosen before.
        c_.PercorsoArchivio = percorso;
        c_.NomeArchivio = indirizzo.database;
        c_.PercorsoCartellaArchivi.clear();
    } else {
        const QFileInfo file(percorso);
        AggiornaDBPath_e_Variabili(c_, file.absolutePath(), file.fileName());
        MemorizzaPercorso(c_, file.absolutePath(), file.fileName());
    }
    // The server's password, when it asks one, before the main window's load reads anything.
    if (const ErroreDB e = AccediAlServer(c_, percorso); !e.ok()) {
        if (e.codice == CodiciErrore::AccessoNegato) {
            c_.dialoghi->Messaggio(MessaggioErrore(e), Icona::Errore);
        }
        MostraAvvio();
        return;
    }
    ApriPrincipale();
}

EsitoControllo Programma::EseguiControlloStruttura() {
    return Creazione().CreaDB_Click();
}

PassiRipristino Programma::PassiDelRipristino() {
    PassiRipristino passi;
    passi.ChiudiPrincipale = [this] {
        if (!principale_) {
            return true;
        }
        if (!FinestreLibere(c_)) {
            return false;
        }
        principale_->disconnect(this);
        // It refuses while one of its operations waits for the archive.
        if (!principale_->close()) {
            connect(static_cast<F_Tarvenna*>(principale_.data()), &F_Tarvenna::Disconnessa, this,
                    [this] { MostraAvvio(); });
            return false;
        }
        return true;
    };
    passi.ApriPrincipale = [this] { ApriPrincipale(); };
    passi.ControlloStruttura = [this] { return EseguiControlloStruttura(); };
    passi.Clessidra = Clessidra;
    return passi;
}

F_CreazioneDB& Programma::Creazione() {
    if (!creazione_) {
        creazione_ = std::make_unique<F_CreazioneDB>(c_);
    }
    return *creazione_;
}

void Programma::ApriPrincipale() {
    // The window in place may have an operation under way, or be the one that asked.
    if (RinviaSeOccupato(c_, this, [this] { ApriPrincipale(); })) {
        return;
    }
    if (principale_) {
        // Replaced, not left by the user: the startup window does not come back.
        principale_->disconnect(this);
        principale_->close();
        delete principale_;
    }
    // A load that has just created the archive asks for a fresh window; one that keeps finding
    // no archive after creating it gives up instead of going round for ever.
    constexpr int ProveMassime = 3;
    for (int prova = 1;; ++prova) {
        auto* finestra = new F_Tarvenna(c_);
        finestra->setAttribute(Qt::WA_DeleteOnClose);
        finestra->ControlloStruttura = [this] { return EseguiControlloStruttura(); };
        finestra->ApriConfigurazione = [this] { ApriConfigurazione(); };
        finestra->ApriSelezioneStampante = [this] { ApriSelezioneStampante(); };
        finestra->ImportaFatture = [this, finestra] {
            F_ImportaFatture importazione(c_, finestra);
            if (!importazione.ScegliFile()) {
                return false;
            }
            importazione.exec();
            return importazione.Importato();
        };
        finestra->ApriAllegati = [this, finestra](qint64 indice, const QString& descrizione) {
            F_Allegati allegati(c_, indice, descrizione, finestra);
            allegati.exec();
        };
        const F_Tarvenna::EsitoCaricamento esito = finestra->Form_Load();
        if (esito == F_Tarvenna::EsitoCaricamento::Aperta) {
            connect(finestra, &F_Tarvenna::Disconnessa, this, [this] { MostraAvvio(); });
            principale_ = finestra;
            finestra->show();
            return;
        }
        delete finestra;
        if (esito == F_Tarvenna::EsitoCaricamento::Terminata) {
            return;
        }
        if (esito == F_Tarvenna::EsitoCaricamento::DaRicaricare && prova < ProveMassime) {
            continue;
        }
        if (esito == F_Tarvenna::EsitoCaricamento::DaRicaricare) {
            c_.dialoghi->Messaggio(
                QStringLiteral("Impossibile aprire l'archivio: ") + c_.PercorsoArchivio,
                Icona::Errore);
        }
        MostraAvvio();
        return;
    }
}

void Programma::ApriConfigurazione() {
    if (configurazione_) {
        configurazione_->raise();
        configurazione_->activateWindow();
        return;
    }
    auto* finestra = new F_Configurazioni(c_);
    finestra->setAttribute(Qt::WA_DeleteOnClose);
    finestra->ChiediPassword = [this] { return ChiediPasswordConFinestra(c_); };
    finestra->ControlloStruttura = [this] { return EseguiControlloStruttura(); };
    finestra->RiapriPrincipale = [this] { ApriPrincipale(); };
    finestra->Ripristino = [this] { return PassiDelRipristino(); };
    if (!finestra->Form_Load()) {
        delete finestra;
        return;
    }
    configurazione_ = finestra;
    finestra->show();
}

void Programma::ApriSelezioneStampante() {
    F_SelezioneStampante finestra(c_, principale_);
    finestra.exec();
}

F_Configurazioni* Programma::Configurazione() const {
    return configurazione_;
}

void Programma::MostraAvvio() {
    // The configuration window belongs to the archive the main window had open.
    if (configurazione_) {
        configurazione_->ChiudiSenzaRiaprire();
    }
    // Loaded once per run: its load and first activation must not run again when the main window
    // hands control back.
    if (!avvio_) {
        auto* avvio = new AvvioSelezione(c_);
        avvio->ControlloStruttura = [this] { return EseguiControlloStruttura(); };
        connect(avvio, &AvvioSelezione::ArchivioScelto, this, &Programma::ApriPrincipale);
        avvio_ = avvio;
    }
    avvio_->show();
    avvio_->raise();
    avvio_->activateWindow();
}

QWidget* Programma::Principale() const {
    return principale_;
}
QWidget* Programma::Avvio() const {
    return avvio_;
}
