#include "startup/Avvio.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include "archive/Archivio.h"
#include "archive/FileIni.h"
#include "core/Contesto.h"
#include "startup/Percorsi.h"

namespace {
const QString SezioneDatabase = QStringLiteral("Database");
const QString ChiavePercorso = QStringLiteral("Percorso");
const QString ChiaveNome = QStringLiteral("Nome");

// The error numbers the startup window shows for a failure that is not the archive's.
constexpr int PercorsoNonTrovato = 76;
constexpr int AccessoNegato = 75;
constexpr int ElementoNonTrovato = 3265;
constexpr int UsoNonValidoDiNull = 94;

bool Separatore(QChar ch) {
#ifdef Q_OS_WIN
    return ch == QLatin1Char('\\') || ch == QLatin1Char('/');
#else
    return ch == QLatin1Char('/');
#endif
}

// Replaces `destinazione` with a complete copy of `sorgente`: the copy is written beside it under
// a temporary name and renamed over it only once whole, so a failure at any point (a full disk, a
// read error) leaves the destination as it was.
bool CopiaSostituendo(const QString& sorgente, const QString& destinazione) {
    QFile da(sorgente);
    if (!da.open(QIODevice::ReadOnly)) {
        return false;
    }
    QSaveFile a(destinazione);
    if (!a.open(QIODevice::WriteOnly)) {
        return false;
    }
    constexpr qint64 blocco = 1 << 20;
    while (!da.atEnd()) {
        const QByteArray dati = da.read(blocco);
        if (dati.isEmpty() && da.error() != QFileDevice::NoError) {
            a.cancelWriting();
            return false;
        }
        if (a.write(dati) != dati.size()) {
            a.cancelWriting();
            return false;
        }
    }
    if (da.error() != QFileDevice::NoError) {
        a.cancelWriting();
        return false;
    }
    return a.commit();
}
}  // namespace

QString FilePercorso(const Contesto& c) {
    // Beside the program where the program may write there, as it always was; an installation
    // the user cannot write (/opt/tarvenna) keeps it with the settings file instead.
    return UnisciPercorso(c.CartellaImpostazioni, NomeFilePercorso);
}

QString FileImpostazioni(const Contesto& c) {
    return UnisciPercorso(c.CartellaImpostazioni, NomeFileImpostazioni);
}

QString PercorsoArchivioVecchio() {
    return UnisciPercorso(UnisciPercorso(CartellaSpeciale(QStringLiteral("CartellaProgrammi")),
                                         QStringLiteral("Tarvenna")),
                          NomeArchivioPredefinito);
}

std::optional<QString> SistemaCartelle(Contesto& c) {
    c.VersioneProgramma = QStringLiteral("2.0.1");
    c.NuovoArchivioCreato = false;

    // An older installer put the program under the localised "Programmi" while the system still
    // reported "Program Files": a folder that lists no file is looked for under the other name.
    QString programma = CartellaDelProgramma();
    if (QDir(programma).entryList(QDir::Files).isEmpty()) {
        programma = SostituisciTesto(programma, QStringLiteral("program files"),
                                     QStringLiteral("programmi"));
    }
    c.CartellaProgramma = programma;

    // Only one level is ever created; on Linux the data folder holding it may itself be new.
    c.CartellaCondivisa = CartellaCondivisaPredefinita();
    CreaCartella(QFileInfo(c.CartellaCondivisa).path());
    CreaCartella(c.CartellaCondivisa);

    // A stale "test.inf" from a time the folder was writable must not count: the write itself
    // has to succeed.
    const QString test = UnisciPercorso(programma, NomeFileTest);
    const bool scritto =
        ScriviFileIni(test, QStringLiteral("Test"), QStringLiteral("Test"), QStringLiteral("OK"));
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

bool MemorizzaPercorso(const Contesto& c, const QString& percorso, const QString& nome) {
    const QString file = FileImpostazioni(c);
    const bool percorsoScritto = ScriviFileIni(file, SezioneDatabase, ChiavePercorso, percorso);
    const bool nomeScritto = ScriviFileIni(file, SezioneDatabase, ChiaveNome, nome);
    return percorsoScritto && nomeScritto;
}

bool AggiornaDBPath_e_Variabili(Contesto& c, const QString& percorso, const QString& nome) {
    c.NomeArchivio = nome;
    c.PercorsoCartellaArchivi = percorso;
    c.PercorsoArchivio = UnisciPercorso(percorso, nome);
    return ScriviRiga(FilePercorso(c), c.PercorsoArchivio);
}

ElencoArchivi LeggiElencoArchivi(const QString& cartella, const QString& filtro) {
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
        QDir(info.filePath()).entryList({filtro}, QDir::Files, QDir::Name | QDir::IgnoreCase);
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
    // Never over an archive that already holds movements.
    if (!ArchivioVuoto(c, nuovo) || !QFileInfo::exists(nuovo)) {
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
    ImpostazioniBackup predefinite;
    predefinite.PercorsoBackup = CartellaBackupPredefinita();
    predefinite.LabelBackup = QStringLiteral("PERCORSO CARTELLA BACKUP");

    ImpostazioniBackup lette;
    const ErroreDB errore = Opera(c, Modo::Lettura, [&](Archivio& a) {
        lette = predefinite;
        QSqlQuery q =
            a.Esegui(QStringLiteral("SELECT * FROM Configurazioni ORDER BY Indice LIMIT 1"));
        if (!q.next()) {
            return;
        }
        const QSqlRecord riga = q.record();
        const int percorso = riga.indexOf(QStringLiteral("PercorsoBackup"));
        const int salvataggio = riga.indexOf(QStringLiteral("SalvataggioAutomatico"));
        if (percorso < 0 || salvataggio < 0) {
            throw EccezioneDB(ErroreDB{ElementoNonTrovato,
                                       QStringLiteral("Elemento non trovato in questo insieme")});
        }
        if (riga.isNull(percorso) || riga.isNull(salvataggio)) {
            throw EccezioneDB(
                ErroreDB{UsoNonValidoDiNull, QStringLiteral("Uso non valido di Null")});
        }
        lette.PercorsoBackup = riga.value(percorso).toString();
        lette.SalvataggioAutomatico = riga.value(salvataggio).toLongLong() != 0;
        lette.LabelBackup = QStringLiteral("PERCORSO CARTELLA DI BACKUP PER L'ARCHIVIO: ") + nome;
    });
    if (!errore.ok()) {
        predefinite.Messaggio = MessaggioErrore(errore);
        return predefinite;
    }
    return lette;
}
