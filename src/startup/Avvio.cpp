#include "startup/Avvio.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "archive/Archivio.h"
#include "archive/FileIni.h"
#include "archive/Percorsi.h"
#include "config/Configurazione.h"
#include "core/Compilazione.h"
#include "core/Contesto.h"

namespace {
const QString SezioneDatabase = QStringLiteral("Database");
const QString ChiavePercorso = QStringLiteral("Percorso");
const QString ChiaveNome = QStringLiteral("Nome");

// The error numbers the startup window shows for a failure that is not the archive's.
constexpr int PercorsoNonTrovato = 76;
constexpr int AccessoNegato = 75;

bool Separatore(QChar ch) {
#ifdef Q_OS_WIN
    return ch == QLatin1Char('\\') || ch == QLatin1Char('/');
#else
    return ch == QLatin1Char('/');
#endif
}
}  // namespace

QString PercorsoArchivioVecchio() {
    return UnisciPercorso(UnisciPercorso(CartellaSpeciale(QStringLiteral("CartellaProgrammi")),
                                         QStringLiteral("Tarvenna")),
                          NomeArchivioPredefinito);
}

std::optional<QString> SistemaCartelle(Contesto& c) {
    c.VersioneProgramma = QStringLiteral(TARVENNA_VERSIONE);
    c.NuovoArchivioCreato = false;

    // An older installer put the program under the localised "Programmi" while the system still
    // reported "Program Files": a folder that lists no file is looked for under the other name.
    QString programma = CartellaDelProgramma();
    if (QDir(programma).entryList(QDir::Files).isEmpty()) {
        programma = SostituisciTesto(programma, QStringLiteral("program files"),
                                     QStringLiteral("programmi"));
    }
    c.CartellaProgramma = programma;
    c.FileImpostazioniUtente = FileImpostazioniUtente();

    // Only one level is ever created; on Linux the data folder holding it may itself be new.
    c.CartellaCondivisa = CartellaCondivisaPredefinita();
#ifdef Q_OS_WIN
    CreaCartella(QFileInfo(c.CartellaCondivisa).path());
#else
    // The user's data folder (~/.local/share) is itself missing on a new account: it is made
    // whole, as the desktop's own programs make it, or the settings could never be kept.
    QDir().mkpath(QFileInfo(c.CartellaCondivisa).path());
#endif
    CreaCartella(c.CartellaCondivisa);

    // A stale "test.inf" from a time the folder was writable must not count: the write itself
    // has to succeed.
    const QString test = UnisciPercorso(programma, NomeFileTest);
    const bool scritto =
        ScriviFileIni(test, QStringLiteral("Test"), QStringLiteral("Test"), QStringLiteral("OK"))
            .ok();
    const bool letto =
        LeggiFileIni(test, QStringLiteral("Test"), QStringLiteral("Test")) == QLatin1String("OK");
    c.CartellaImpostazioni = scritto && letto ? programma : c.CartellaCondivisa;

    const QString documenti = CartellaSpeciale(QStringLiteral("CartellaDocumenti"));
    c.CartellaArchiviPredefinita = UnisciPercorso(documenti, QStringLiteral("Archivi Tarvenna"));

    std::optional<QString> riga;
    if (QFileInfo::exists(FilePercorso(c))) {
        riga = LeggiPrimaRiga(FilePercorso(c));
    }
    ControllaEsistenzaFileInf(c);

    // A Linux account may have no Documents folder yet.
    CreaCartella(documenti);
    CreaCartella(c.CartellaArchiviPredefinita);
    return riga;
}

void ControllaEsistenzaFileInf(const Contesto& c) {
    if (QFileInfo::exists(FileImpostazioni(c)) || !QFileInfo::exists(FilePercorso(c))) {
        return;
    }
    const QString p = LeggiPrimaRiga(FilePercorso(c));
    if (p.isEmpty() || p.size() < 4 || StessoPercorso(p, PercorsoArchivioVecchio())) {
        return;
    }
    qsizetype separatore = p.size() - 1;
    while (separatore >= 0 && !Separatore(p.at(separatore))) {
        --separatore;
    }
    if (separatore < 1) {
        return;
    }
    ScriviFileIni(FileImpostazioni(c), SezioneDatabase, ChiavePercorso, p.left(separatore));
}

ImpostazioniSalvate LeggiImpostazioni(const Contesto& c) {
    const QString file = FileImpostazioni(c);
    return {LeggiFileIni(file, SezioneDatabase, ChiavePercorso),
            LeggiFileIni(file, SezioneDatabase, ChiaveNome)};
}

EsitoSalvataggio MemorizzaPercorso(const Contesto& c, const QString& percorso,
                                   const QString& nome) {
    const QString file = FileImpostazioni(c);
    const EsitoSalvataggio percorsoScritto =
        ScriviFileIni(file, SezioneDatabase, ChiavePercorso, percorso);
    const EsitoSalvataggio nomeScritto = ScriviFileIni(file, SezioneDatabase, ChiaveNome, nome);
    return percorsoScritto ? nomeScritto : percorsoScritto;
}

EsitoSalvataggio AggiornaDBPath_e_Variabili(Contesto& c, const QString& percorso,
                                            const QString& nome) {
    c.NomeArchivio = nome;
    c.PercorsoCartellaArchivi = percorso;
    c.PercorsoArchivio = UnisciPercorso(percorso, nome);
    return ScriviRiga(FilePercorso(c), c.PercorsoArchivio);
}

ElencoArchivi LeggiElencoArchivi(const QString& cartella, const QStringList& filtri) {
    ElencoArchivi elenco;
    const QFileInfo info(QDir::fromNativeSeparators(cartella));
    if (cartella.trimmed().isEmpty() || !info.isDir()) {
        elenco.codice = PercorsoNonTrovato;
        elenco.descrizione = QStringLiteral("Impossibile trovare il percorso");
        return elenco;
    }
    if (!info.isReadable()) {
        elenco.codice = AccessoNegato;
        elenco.descrizione = QStringLiteral("Errore di accesso al percorso");
        return elenco;
    }
    // Name filters without QDir::CaseSensitive ignore letter case, as users of the program have
    // always seen: ARCHIVIO.MDB is an archive too.
    elenco.nomi =
        QDir(info.filePath()).entryList(filtri, QDir::Files, QDir::Name | QDir::IgnoreCase);
    return elenco;
}

bool ControllaPercorsoArchivio(Contesto& c, const std::optional<QString>& rigaFilePercorso) {
    const QString vecchio = PercorsoArchivioVecchio();
    const QString nuovo = UnisciPercorso(c.CartellaArchiviPredefinita, NomeArchivioPredefinito);
    if (!QFileInfo::exists(vecchio)) {
        return false;
    }
    // Only the archive the older installation itself used is moved; an archive path file naming
    // any other archive means the user has chosen elsewhere.
    if (rigaFilePercorso && !rigaFilePercorso->isEmpty() &&
        !StessoPercorso(*rigaFilePercorso, vecchio)) {
        return false;
    }
    // Never over an archive that already holds movements, nor over one that could not be read
    // (busy in another copy, damaged, another program's file): ArchivioVuoto takes those for
    // empty, and the copy would be renamed over them.
    if (!QFileInfo::exists(nuovo)) {
        return false;
    }
    bool vuoto = false;
    if (!ArchivioSenzaMovimenti(c, nuovo, vuoto).ok() || !vuoto) {
        return false;
    }
    if (!CopiaSostituendo(vecchio, nuovo)) {
        return false;
    }
    // The old file stays where it was under a dated name; the time's colons cannot be part of a
    // file name on Windows, so they become dots.
    const QDateTime adesso = QDateTime::currentDateTime();
    const QString nomeVecchio =
        QStringLiteral("Archivio-old") + adesso.toString(QStringLiteral("ddMMyyyy")) +
        QLatin1Char('-') + adesso.toString(QStringLiteral("HH.mm.ss")) + QStringLiteral(".mdb");
    if (!QFile::rename(vecchio, UnisciPercorso(QFileInfo(vecchio).path(), nomeVecchio))) {
        return false;
    }
    ScriviRiga(FilePercorso(c), QString());
    return true;
}

ImpostazioniBackup CaricaImpostazioniBackup(Contesto& c, const QString& nome) {
    ImpostazioniBackup b;
    b.PercorsoBackup = CartellaBackupPredefinita();
    b.LabelBackup = QStringLiteral("PERCORSO CARTELLA BACKUP");

    // A Null field (an archive whose row was written before the field existed) reads as its
    // default, so such an archive opens like any other.
    RigaConfigurazione riga;
    bool trovata = false;
    const ErroreDB errore = LeggiConfigurazione(c, c.PercorsoArchivio, riga, &trovata);
    if (!errore.ok()) {
        b.Messaggio = MessaggioErrore(errore);
        b.errore = errore;
        return b;
    }
    if (trovata) {
        b.PercorsoBackup = riga.PercorsoBackup;
        b.SalvataggioAutomatico = riga.SalvataggioAutomatico != 0;
        b.LabelBackup = QStringLiteral("PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: ") + nome;
    }
    return b;
}

ErroreDB SalvaImpostazioniBackup(Contesto& c, const QString& cartella, bool automatico) {
    // Only these two fields: what another copy changed in the rest of the row stays.
    RigaConfigurazione riga;
    riga.PercorsoBackup = cartella;
    riga.SalvataggioAutomatico = automatico ? 1 : 0;
    return SalvaCampiConfigurazione(
        c, c.PercorsoArchivio, riga,
        {QStringLiteral("PercorsoBackup"), QStringLiteral("SalvataggioAutomatico")});
}
