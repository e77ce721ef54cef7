// Backups, the automatic save, the backup list and the restore, on temporary archives and folders:
// what is written where, what survives a failure, and what the user is asked and told.
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <thread>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/IndirizzoServer.h"
#include "archive/OperazioniArchivio.h"
#include "archive/Percorsi.h"
#include "archive/ProgrammiPostgres.h"
#include "startup/Avvio.h"
#include "startup/Backup.h"
#include "support/ArchivioTemporaneo.h"
#include "support/ServerDiProva.h"
#include "support/ServerProprio.h"
#include "support/Strumenti.h"

#include <unistd.h>

namespace {
// The extension of this run's backups and safety copies: archive files, or a server's dumps.
QString Estensione() {
    return ServerDiProva::Attivo() ? EstensioneCopiaServer : QStringLiteral("mdb");
}
// A name of a copy as this run's copies are named ("copia.mdb" is "copia.pgdump" on a server).
QString Nome(const QString& nome) {
    return nome.endsWith(QLatin1String(".mdb")) ? nome.chopped(3) + Estensione() : nome;
}
// The name of the backup of "Archivio" of the day `giorno` (ddmmyy).
QString NomeBackup(const QString& giorno = QStringLiteral("171226")) {
    return Nome(giorno + QStringLiteral("-Archivio.mdb"));
}

// The rows of one table of a server's dump, as pg_restore gives them back: each row's values by
// column name.
QList<QMap<QString, QString>> RigheDelDump(const QString& percorso, const QString& tabella) {
    QProcess p;
    p.start(ProgrammaPostgres(QStringLiteral("pg_restore")),
            {QStringLiteral("--data-only"), QStringLiteral("--table=") + tabella,
             QStringLiteral("--file=-"), percorso});
    p.waitForFinished(60000);
    QList<QMap<QString, QString>> righe;
    QStringList campi;
    for (const QString& riga : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        if (riga.startsWith(QLatin1String("COPY "))) {
            const qsizetype da = riga.indexOf(u'(');
            campi = riga.mid(da + 1, riga.indexOf(u')') - da - 1).split(QStringLiteral(", "));
        } else if (riga == QLatin1String("\\.")) {
            break;
        } else if (!campi.isEmpty()) {
            const QStringList valori = riga.split(u'\t');
            QMap<QString, QString> r;
            for (qsizetype i = 0; i < campi.size() && i < valori.size(); ++i) {
                r.insert(campi.at(i), valori.at(i));
            }
            righe << r;
        }
    }
    return righe;
}

// The descriptions of the movements of any archive or backup, in key order.
QStringList Descrizioni(const QString& percorso) {
    QStringList d;
    if (CopiaDelServer(percorso)) {
        QList<QMap<QString, QString>> righe =
            RigheDelDump(percorso, QStringLiteral("tabellamovimenti"));
        std::sort(righe.begin(), righe.end(), [](const auto& a, const auto& b) {
            return a.value(QStringLiteral("indice")).toLongLong() <
                   b.value(QStringLiteral("indice")).toLongLong();
        });
        for (const auto& r : std::as_const(righe)) {
            d << r.value(QStringLiteral("descrizione"));
        }
        return d;
    }
    Archivio a(percorso);
    QSqlQuery q =
        a.Esegui(QStringLiteral("SELECT Descrizione FROM TabellaMovimenti ORDER BY Indice"));
    while (q.next()) {
        d << q.value(0).toString();
    }
    return d;
}
// "ok" for an intact archive or backup: SQLite's own check of a file; a dump pg_restore reads
// whole; a server's database that opens as an archive (the server keeps it whole itself).
QString Integrita(const QString& percorso) {
    if (CopiaDelServer(percorso)) {
        QProcess p;
        p.start(ProgrammaPostgres(QStringLiteral("pg_restore")),
                {QStringLiteral("--list"), percorso});
        p.waitForFinished(60000);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
                   ? QStringLiteral("ok")
                   : QString::fromUtf8(p.readAllStandardError());
    }
    Archivio a(percorso);
    if (a.motore().Server()) {
        return a.EsisteTabella(QStringLiteral("TabellaMovimenti")) ? QStringLiteral("ok")
                                                                   : QStringLiteral("incompleto");
    }
    return a.Valore(QStringLiteral("PRAGMA integrity_check")).toString();
}
// What must stay as it was when nothing is written: an archive file's bytes; a server archive's
// rows of movements and its version stamp.
QByteArray Impronta(const ArchivioTemporaneo& t) {
    if (!ServerDiProva::Attivo()) {
        return LeggiFile(t.Percorso());
    }
    QByteArray testo;
    const QList<QVariantList> righe =
        t.Righe(QStringLiteral("SELECT * FROM TabellaMovimenti ORDER BY Indice")) +
        t.Righe(QStringLiteral("SELECT * FROM TabellaVersione ORDER BY Indice"));
    for (const QVariantList& r : righe) {
        for (const QVariant& v : r) {
            testo += v.toString().toUtf8() + '\t';
        }
        testo += '\n';
    }
    return testo;
}
// The files of a folder, temporary ones included.
QStringList File(const QString& cartella) {
    return QDir(cartella).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
const QDate Giorno(2026, 12, 17);

// `numero` movements "<prefisso> n" in one statement.
void AggiungiMovimenti(const ArchivioTemporaneo& t, int numero, const QString& prefisso) {
    // The recursive query counts from 1 to the first parameter, and the second one is the prefix:
    // 200 and "Movimento" give "Movimento 1" to "Movimento 200". The customers repeat every 50
    // rows. The first row does not depend on the limit, so even a `numero` of 0 inserts one
    // movement.
    t.Esegui(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                 "INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, CliFor, Pagamento, "
                 "Incasso) SELECT '2024-03-05', ? || ' ' || i, 'Cliente ' || (i % 50), 10, 0 "
                 "FROM n"),
             {numero, prefisso});
}
}  // namespace

class TestBackup : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void nomeFileBackup();
    void dueBackupNelloStessoGiorno();
    void cartellaNonDiQuestoComputer_data();
    void cartellaNonDiQuestoComputer();
    void cartella_data();
    void cartella();
    void cartellaNonScrivibile_data();
    void cartellaNonScrivibile();
    void archivioOccupato();
    void nomeOccupatoDaUnaCartella();
    void salvataggioAutomatico_data();
    void salvataggioAutomatico();
    void salvataggioAutomaticoFallito();
    void fileSystemDiRete_data();
    void fileSystemDiRete();
    void elenco_data();
    void elenco();
    void elencoMille();
    void dataDaNome_data();
    void dataDaNome();
    void conferme_data();
    void conferme();
    void ripristinoRifiutato_data();
    void ripristinoRifiutato();
    void copiaDiSicurezza_data();
    void copiaDiSicurezza();
    void copiaDiSicurezzaImpossibile();
    void sorgenteInWalIntatta();
    void ripristinoArchivioOccupato();
    void ripristinoDiscoPieno();
    void backupVecchioAggiornato();
    void andataERitorno();
    void programmiDelServerMancanti();
    void serverFermatoDuranteIlBackup();
    void serverFermatoDuranteIlRipristino();
};

void TestBackup::nomeFileBackup() {
    // The date goes in front as ddMMyy and the archive's name follows unchanged, spaces and
    // brackets included. The second case shows the padding: 5 January 2030 becomes 050130.
    QCOMPARE(NomeFileBackup(QStringLiteral("Archivio.mdb"), Giorno),
             QStringLiteral("171226-Archivio.mdb"));
    QCOMPARE(NomeFileBackup(QStringLiteral("Ditta (bis).mdb"), QDate(2030, 1, 5)),
             QStringLiteral("050130-Ditta (bis).mdb"));
}

void TestBackup::dueBackupNelloStessoGiorno() {
    ArchivioTemporaneo t;
    const QString cartella = t.Cartella() + QStringLiteral("/backup");
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("primo"), {}, 10, 0);
    const EsitoBackup primo = EseguiBackupArchivio(t.c, cartella, Giorno);
    QVERIFY2(primo.ok(), qPrintable(primo.errore.descrizione));
    QCOMPARE(primo.file, QDir::toNativeSeparators(cartella + QLatin1Char('/') + NomeBackup()));
    t.AggiungiMovimento(QStringLiteral("2024-03-06"), QStringLiteral("secondo"), {}, 10, 0);
    const EsitoBackup secondo = EseguiBackupArchivio(t.c, cartella, Giorno);
    QVERIFY(secondo.ok());
    // One file, holding the later backup; no temporary file left beside it.
    QCOMPARE(File(cartella), QStringList{NomeBackup()});
    QCOMPARE(Descrizioni(secondo.file), (QStringList{"primo", "secondo"}));
    QCOMPARE(Integrita(secondo.file), QStringLiteral("ok"));
    // Another day: a file of its own beside it.
    QVERIFY(EseguiBackupArchivio(t.c, cartella, Giorno.addDays(1)).ok());
    QCOMPARE(File(cartella).size(), 2);
}

// A folder text that names no folder on this computer (a Windows path copied from an older
// archive, a text that is not a complete path) is never created beside wherever the program was
// started: the backup goes into the user's default folder, and the user is told.
void TestBackup::cartellaNonDiQuestoComputer_data() {
    QTest::addColumn<QString>("indicata");
    QTest::addColumn<bool>("avviso");
#ifndef Q_OS_WIN
    // On Windows these three texts name real places, so the rows make sense only on other systems,
    // where they name no folder.
    QTest::newRow("unità di Windows") << "D:\\Salvataggi\\" << true;
    QTest::newRow("unità con la barra") << "c:/BackupTarvenna/" << true;
    QTest::newRow("condivisione di rete") << "\\\\server\\backup\\" << true;
#endif
    QTest::newRow("percorso non completo") << "Salvataggi" << true;
    // With no folder indicated, the default one is simply what is expected: nothing the user chose
    // has been set aside, so there is no warning.
    QTest::newRow("vuota") << "" << false;
}

void TestBackup::cartellaNonDiQuestoComputer() {
    QFETCH(QString, indicata);
    QFETCH(bool, avviso);
    ArchivioTemporaneo t;
    const QString predefinita = t.Cartella() + QStringLiteral("/predefinita");
    qputenv("TARVENNA_BACKUP", QFile::encodeName(predefinita));
    QTemporaryDir corrente;
    const QString prima = QDir::currentPath();
    QVERIFY(QDir::setCurrent(corrente.path()));

    const EsitoBackup esito = EseguiBackupArchivio(t.c, indicata, Giorno);
    QVERIFY(QDir::setCurrent(prima));
    qunsetenv("TARVENNA_BACKUP");
    QVERIFY2(esito.ok(), qPrintable(esito.errore.descrizione));
    QCOMPARE(esito.file, QDir::toNativeSeparators(predefinita + QLatin1Char('/') + NomeBackup()));
    QCOMPARE(Integrita(esito.file), QStringLiteral("ok"));
    QVERIFY(QDir(corrente.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QCOMPARE(!esito.avviso.isEmpty(), avviso);
    if (avviso) {
        QVERIFY2(esito.avviso.contains(indicata.trimmed()), qPrintable(esito.avviso));
        QVERIFY2(esito.avviso.contains(QDir::toNativeSeparators(predefinita)),
                 qPrintable(esito.avviso));
    }

    // The manual backup says where the backup went.
    qputenv("TARVENNA_BACKUP", QFile::encodeName(predefinita));
    t.dialoghi.risposte.enqueue(Risposta::Si);
    EseguiBackupManuale(t.c, indicata);
    qunsetenv("TARVENNA_BACKUP");
    QVERIFY(t.dialoghi.Ultimo().startsWith(QStringLiteral("PROCEDURA TERMINATA")));
    QCOMPARE(t.dialoghi.Ultimo().contains(QDir::toNativeSeparators(predefinita)), avviso);
}

void TestBackup::cartella_data() {
    QTest::addColumn<QString>("cartella");  // under the temporary folder
    QTest::addColumn<bool>("riesce");
    QTest::newRow("esistente") << "backup" << true;
    QTest::newRow("con separatore finale") << "backup/" << true;
    QTest::newRow("mancante: creata") << "nuova" << true;
    // Only the last folder of the path may be created. When its parent is missing too, the backup
    // fails with PercorsoNonValido and does not build the whole path.
    QTest::newRow("manca anche la cartella che la contiene") << "manca/nuova" << false;
}

void TestBackup::cartella() {
    QFETCH(QString, cartella);
    QFETCH(bool, riesce);
    ArchivioTemporaneo t;
    QDir(t.Cartella()).mkdir(QStringLiteral("backup"));
    const QString percorso = t.Cartella() + QLatin1Char('/') + cartella;
    const EsitoBackup esito = EseguiBackupArchivio(t.c, percorso, Giorno);
    QCOMPARE(esito.ok(), riesce);
    QCOMPARE(QFileInfo(QDir::cleanPath(percorso) + QLatin1Char('/') + NomeBackup()).isFile(),
             riesce);
    if (!riesce) {
        QCOMPARE(esito.errore.codice, CodiciErrore::PercorsoNonValido);
        QVERIFY(MessaggioBackupNonEseguito(esito).startsWith(
            QStringLiteral("Backup non eseguito: la cartella di backup ")));
    }
}

void TestBackup::cartellaNonScrivibile_data() {
    QTest::addColumn<bool>("pieno");  // else read-only
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("disco pieno") << true << CodiciErrore::DiscoPieno << "lo spazio sul disco";
    QTest::newRow("sola lettura") << false << CodiciErrore::SolaLettura
                                  << "non è possibile scrivere";
}

void TestBackup::cartellaNonScrivibile() {
    QFETCH(bool, pieno);
    QFETCH(int, codice);
    QFETCH(QString, motivo);
    ArchivioTemporaneo t;
    AggiungiMovimenti(t, 200, QStringLiteral("Movimento"));
    const QString cartella = t.Cartella() + QStringLiteral("/piccola");
    FileSystemPiccolo fs(cartella, 512);
    if (!fs.Montato()) {
        QSKIP("Mounting a small file system needs root.");
    }
    // The morning's backup, then more work, then the backup that cannot be written.
    const EsitoBackup mattina = EseguiBackupArchivio(t.c, cartella, Giorno);
    QVERIFY(mattina.ok());
    const QByteArray prima = LeggiFile(mattina.file);
    AggiungiMovimenti(t, 400, QStringLiteral("Pomeriggio"));
    QVERIFY(pieno ? (fs.Riempi(), true) : fs.SolaLettura());
    const EsitoBackup sera = EseguiBackupArchivio(t.c, cartella, Giorno);
    QVERIFY(!sera.ok());
    QCOMPARE(sera.errore.codice, codice);
    QVERIFY2(MessaggioBackupNonEseguito(sera).contains(motivo),
             qPrintable(MessaggioBackupNonEseguito(sera)));
    QVERIFY(MessaggioBackupNonEseguito(sera).contains(
        QStringLiteral("Un backup fatto in precedenza resta com'era.")));
    // The morning's backup is whole and nothing half-written lies beside it.
    QCOMPARE(LeggiFile(mattina.file), prima);
    QStringList attesi{NomeBackup()};
    if (pieno) {
        attesi << QStringLiteral("riempimento");
    }
    QCOMPARE(File(cartella), attesi);
}

void TestBackup::archivioOccupato() {
    SOLO_SU_FILE("il file dell'archivio bloccato da un altro processo");
    ArchivioTemporaneo t;
    const QString cartella = t.Cartella() + QStringLiteral("/backup");
    const EsitoBackup mattina = EseguiBackupArchivio(t.c, cartella, Giorno);
    QVERIFY(mattina.ok());
    const QByteArray prima = LeggiFile(mattina.file);
    BloccoAltroProcesso altro(t.Percorso());
    QVERIFY(altro.Bloccato());
    const EsitoBackup sera = EseguiBackupArchivio(t.c, cartella, Giorno);
    QVERIFY(ErroreOccupato(sera.errore.codice));
    QVERIFY(t.attese > 0);
    QVERIFY(MessaggioBackupNonEseguito(sera).contains(QStringLiteral("occupato")));
    QCOMPARE(LeggiFile(mattina.file), prima);
    QCOMPARE(File(cartella), QStringList{NomeBackup()});
}

void TestBackup::nomeOccupatoDaUnaCartella() {
    ArchivioTemporaneo t;
    // The backup's name is taken by a folder: the finished snapshot cannot be renamed into place.
    const QString cartella = t.Cartella() + QStringLiteral("/backup");
    QVERIFY(QDir().mkpath(cartella + QLatin1Char('/') + NomeBackup()));
    const EsitoBackup esito = EseguiBackupArchivio(t.c, cartella, Giorno);
    QCOMPARE(esito.errore.codice, CodiciErrore::ErroreDisco);
    QVERIFY(QFileInfo(esito.file).isDir());
    QCOMPARE(File(cartella), QStringList());
}

void TestBackup::salvataggioAutomatico_data() {
    QTest::addColumn<bool>("attivo");
    QTest::addColumn<bool>("configurata");  // else the process-wide folder is empty
    QTest::newRow("attivo") << true << true;
    QTest::newRow("attivo, cartella letta dall'archivio") << true << false;
    QTest::newRow("disattivo") << false << true;
}

void TestBackup::salvataggioAutomatico() {
    QFETCH(bool, attivo);
    QFETCH(bool, configurata);
    ArchivioTemporaneo t;
    const QString cartella = t.Cartella() + QStringLiteral("/automatici");
    QVERIFY(SalvaImpostazioniBackup(t.c, cartella, attivo).ok());
    t.c.PercorsoBackupConfigurato = configurata ? cartella : QString();
    QVERIFY(ControllaSalvataggioAutomatico(t.c).ok());
    const QString file = cartella + QLatin1Char('/') +
                         NomeFileBackup(Nome(QStringLiteral("Archivio.mdb")), QDate::currentDate());
    // A server archive is reached over the network: never saved by itself.
    const bool salvato = attivo && !ArchivioInRete(t.Percorso());
    QCOMPARE(QFileInfo(file).isFile(), salvato);
    QVERIFY(t.dialoghi.chiesti.isEmpty());
    // Run again (the main window opened once more): that day's file is replaced.
    if (salvato) {
        t.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("dopo"), {}, 1, 0);
        QVERIFY(ControllaSalvataggioAutomatico(t.c).ok());
        QCOMPARE(Descrizioni(file), QStringList{QStringLiteral("dopo")});
    }
}

void TestBackup::salvataggioAutomaticoFallito() {
    ArchivioTemporaneo t;
    if (ArchivioInRete(t.Percorso())) {
        QSKIP("un archivio su un server non si salva da sé");
    }
    // A folder under a regular file can be made by nobody, root included.
    QVERIFY(ScriviFile(t.Cartella() + QStringLiteral("/unfile"), "x"));
    t.c.PercorsoBackupConfigurato = t.Cartella() + QStringLiteral("/unfile/backup");
    QVERIFY(SalvaImpostazioniBackup(t.c, t.c.PercorsoBackupConfigurato, true).ok());
    // The load goes on; the user is told once.
    QVERIFY(ControllaSalvataggioAutomatico(t.c).ok());
    QCOMPARE(t.dialoghi.chiesti.size(), 1);
    QCOMPARE(t.dialoghi.chiesti.front().icona, Icona::Avviso);
    QVERIFY2(t.dialoghi.Ultimo().startsWith(
                 QStringLiteral("Salvataggio automatico dell'archivio. Backup non eseguito: ")),
             qPrintable(t.dialoghi.Ultimo()));

    // A missing archive is handed back to the load, which creates it.
    ArchivioTemporaneo nuovo(false);
    QCOMPARE(ControllaSalvataggioAutomatico(nuovo.c).codice, CodiciErrore::FileNonTrovato);
}

void TestBackup::fileSystemDiRete_data() {
    QTest::addColumn<QString>("percorso");  // %T: the temporary folder; empty: by type alone
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("rete");
    QTest::newRow("nfs4") << ""
                          << "nfs4" << true;
    QTest::newRow("cifs") << ""
                          << "cifs" << true;
    QTest::newRow("smb3") << ""
                          << "smb3" << true;
    QTest::newRow("sshfs") << ""
                           << "fuse.sshfs" << true;
    QTest::newRow("condivisione del desktop") << ""
                                              << "fuse.gvfsd-fuse" << true;
    QTest::newRow("ext4") << ""
                          << "ext4" << false;
    QTest::newRow("tmpfs") << ""
                           << "tmpfs" << false;
    QTest::newRow("fuse locale") << ""
                                 << "fuse.encfs" << false;
    QTest::newRow("nome di condivisione") << "\\\\server\\dati\\Archivio.mdb"
                                          << "" << true;
    QTest::newRow("nome di condivisione con /") << "//server/dati/Archivio.mdb"
                                                << "" << true;
    QTest::newRow("disco locale") << "%T/Archivio.mdb"
                                  << "" << false;
    // Every copy in the office opens it over the network, wherever its connection file lies.
    QTest::newRow("server, file di connessione su disco locale") << "%T/Ufficio.pgarchivio"
                                                                 << "" << true;
    QTest::newRow("server, indirizzo") << "postgresql://mario@server/ufficio"
                                       << "" << true;
#ifdef Q_OS_WIN
    // The letter's drive is asked of Windows: C: is the local system disk.
    QTest::newRow("lettera di unità locale") << "C:\\Archivio.mdb"
                                             << "" << false;
    QTest::newRow("lettera con barre in avanti") << "c:/Dati/Archivio.mdb"
                                                 << "" << false;
#endif
}

void TestBackup::fileSystemDiRete() {
    QFETCH(QString, percorso);
    QFETCH(QString, tipo);
    QFETCH(bool, rete);
    // The rows without a path test the classification of the type name alone. They need no
    // archive, and no such file system has to be mounted.
    if (percorso.isEmpty()) {
        QCOMPARE(FileSystemDiRete(tipo), rete);
        return;
    }
    ArchivioTemporaneo t;
    // The temporary folder is not known when the rows are built, so %T stands for it until here.
    percorso.replace(QStringLiteral("%T"), t.Cartella());
    QCOMPARE(ArchivioInRete(percorso), rete);
    // Never saved automatically, even with the option on.
    if (rete) {
        t.c.PercorsoArchivio = percorso;
        t.c.PercorsoBackupConfigurato = t.Cartella() + QStringLiteral("/automatici");
        // Skipping the save is a success, not an error. The check after it asks that not even the
        // backup folder was created.
        QVERIFY(ControllaSalvataggioAutomatico(t.c).ok());
        QVERIFY(!QFileInfo::exists(t.c.PercorsoBackupConfigurato));
    }
}

void TestBackup::elenco_data() {
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("atteso");
    QTest::newRow("i più recenti prima")
        << QStringList{"010125-A.mdb", "311224-A.mdb", "150125-A.mdb"}
        << QStringList{"150125-A.mdb", "010125-A.mdb", "311224-A.mdb"};
    QTest::newRow("stessa data: per nome")
        << QStringList{"010125-C.mdb", "010125-A.mdb", "010125-B.mdb"}
        << QStringList{"010125-A.mdb", "010125-B.mdb", "010125-C.mdb"};
    QTest::newRow("senza data in fondo, nessun messaggio")
        << QStringList{"copia.mdb", "010125-A.mdb", "999999-A.mdb"}
        << QStringList{"010125-A.mdb", "999999-A.mdb", "copia.mdb"};
    QTest::newRow("solo i .mdb") << QStringList{"010125-A.mdb", "020125-A.txt",
                                                "030125-A.mdb.parziale-1a2b"}
                                 << QStringList{"010125-A.mdb"};
    QTest::newRow("nessun .mdb: elenco vuoto") << QStringList{"note.txt"} << QStringList();
    QTest::newRow("i backup di un server accanto")
        << QStringList{"010125-A.mdb", "020125-Ufficio.pgdump", "030125-Ufficio.pgdump.parziale-1"}
        << QStringList{"020125-Ufficio.pgdump", "010125-A.mdb"};
}

void TestBackup::elenco() {
    QFETCH(QStringList, file);
    QFETCH(QStringList, atteso);
    QTemporaryDir dir;
    for (const QString& f : file) {
        QVERIFY(ScriviFile(dir.filePath(f), "x"));
    }
    const auto voci = ElencaBackup(dir.path());
    QVERIFY(voci.has_value());
    QStringList nomi;
    for (const VoceBackup& v : *voci) {
        nomi << v.nome;
    }
    QCOMPARE(nomi, atteso);

    // A folder without any file, and one that is not there: nothing to list.
    QTemporaryDir vuota;
    QVERIFY(!ElencaBackup(vuota.path()).has_value());
    QVERIFY(!ElencaBackup(vuota.filePath(QStringLiteral("manca"))).has_value());
}

void TestBackup::elencoMille() {
    QTemporaryDir dir;
    // 1200 days of backups: the newest 1000 are listed.
    const QDate primo(2020, 1, 1);
    for (int i = 0; i < 1200; ++i) {
        QVERIFY(ScriviFile(dir.filePath(NomeFileBackup(QStringLiteral("A.mdb"), primo.addDays(i))),
                           ""));
    }
    const auto voci = ElencaBackup(dir.path());
    QVERIFY(voci.has_value());
    QCOMPARE(voci->size(), 1000);
    QCOMPARE(voci->front().data, primo.addDays(1199));
    QCOMPARE(voci->back().data, primo.addDays(200));
}

void TestBackup::dataDaNome_data() {
    QTest::addColumn<QString>("nome");
    // The date as text, in the form day/month/year with four digits for the year. It is empty when
    // the name does not begin with a valid date.
    QTest::addColumn<QString>("data");
    QTest::newRow("dicembre") << "171226-Archivio.mdb"
                              << "17/12/2026";
    // The two digits of the year are given a century: 99 is read as 1999, while 26 in the row
    // above is read as 2026.
    QTest::newRow("secolo scorso") << "010199-A.mdb"
                                   << "01/01/1999";
    // Six digits are not enough: 31 February does not exist, so there is no date.
    QTest::newRow("giorno inesistente") << "310225-A.mdb"
                                        << "";
    QTest::newRow("non una data") << "copia.mdb"
                                  << "";
    QTest::newRow("troppo corto") << "0101.mdb"
                                  << "";
}

void TestBackup::dataDaNome() {
    QFETCH(QString, nome);
    QFETCH(QString, data);
    QCOMPARE(DataBackupDaNome(nome), data);
}

namespace {
// An archive with one movement "attuale", and a backup of it made when it held "salvato" only.
struct Ripristino {
    Ripristino() {
        cartella = t.Cartella() + QStringLiteral("/backup");
        t.c.CartellaImpostazioni = t.Cartella() + QStringLiteral("/programma");
        QDir().mkpath(t.c.CartellaImpostazioni);
        t.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("salvato"), {}, 1, 0);
        backup = EseguiBackupArchivio(t.c, cartella, Giorno).file;
        t.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Descrizione = 'attuale'"));
        passi.ChiudiPrincipale = [this] { return fatti << "chiusa", true; };
        passi.ApriPrincipale = [this] { fatti << "aperta"; };
        passi.ControlloStruttura = [this] {
            fatti << "controllo";
            return CreaDB(t.c, {}, false);
        };
    }
    bool Esegui(const QString& selezionato = NomeBackup()) {
        return RipristinaBackup(t.c, cartella, selezionato, passi);
    }
    void Conferma(const QString& parola = QStringLiteral("SI")) {
        t.dialoghi.risposte.enqueue(Risposta::Si);
        t.dialoghi.testi.enqueue(parola);
    }
    ArchivioTemporaneo t;
    QString cartella;
    QString backup;
    PassiRipristino passi;
    QStringList fatti;
};
}  // namespace

void TestBackup::conferme_data() {
    QTest::addColumn<Risposta>("risposta");
    QTest::addColumn<QString>("parola");
    QTest::addColumn<bool>("ripristinato");
    QTest::newRow("SI") << Risposta::Si << "SI" << true;
    QTest::newRow("si minuscolo") << Risposta::Si << "si" << true;
    // Upper and lower case are equal, but the word is not trimmed: the final space is enough to
    // refuse it.
    QTest::newRow("Si con uno spazio") << Risposta::Si << "Si " << false;
    QTest::newRow("annullato") << Risposta::Si << "" << false;
    // The word queued here is right but must not count: after a no, the second question is not
    // asked.
    QTest::newRow("no alla prima domanda") << Risposta::No << "SI" << false;
}

void TestBackup::conferme() {
    QFETCH(Risposta, risposta);
    QFETCH(QString, parola);
    QFETCH(bool, ripristinato);
    Ripristino r;
    r.t.dialoghi.risposte.enqueue(risposta);
    r.t.dialoghi.testi.enqueue(parola);
    QCOMPARE(r.Esegui(), ripristinato);
    QCOMPARE(Descrizioni(r.t.Percorso()),
             QStringList{ripristinato ? QStringLiteral("salvato") : QStringLiteral("attuale")});
    QStringList chiesti{QStringLiteral(
        "Attenzione: un errato ripristino potrebbe causare la perdita di tutti i dati, "
        "continuare?")};
    if (risposta == Risposta::Si) {
        chiesti << QStringLiteral("Confermare l'operazione di ripristino archivio digitando: SI");
    }
    if (ripristinato) {
        chiesti << QStringLiteral(
                       "Ripristino effettuato. La copia di sicurezza dell'archivio com'era prima "
                       "del ripristino è in:\n") +
                       QDir::toNativeSeparators(r.t.c.CartellaImpostazioni + QLatin1Char('/') +
                                                Nome("copia.mdb"));
        QCOMPARE(r.fatti, (QStringList{"chiusa", "controllo", "aperta"}));
    } else {
        QVERIFY(r.fatti.isEmpty());
    }
    QCOMPARE(r.t.dialoghi.Testi(), chiesti);
}

void TestBackup::ripristinoRifiutato_data() {
    QTest::addColumn<QString>("cartella");      // empty: the backup folder
    QTest::addColumn<QString>("selezionato");   // the entry picked in the list
    QTest::addColumn<QByteArray>("contenuto");  // written as that file, when not empty
    QTest::addColumn<QString>("messaggio");     // how the last message begins
    QTest::newRow("nulla selezionato") << ""
                                       << "" << QByteArray()
                                       << "Problemi nella procedura di ripristino ... ripristino "
                                          "non effettuato";
    QTest::newRow("file sparito") << ""
                                  << "010125-Archivio.mdb" << QByteArray()
                                  << "Problemi nella procedura di ripristino";
    QTest::newRow("cartella non valida")
        << "x" << NomeBackup() << QByteArray() << "Cartella di backup non valida";
    QTest::newRow("non è un archivio")
        << ""
        << "020125-Archivio.mdb" << QByteArray("Documento di testo, non un archivio")
        << "Il file di backup non può essere ripristinato. Il "
           "file non è un archivio";
    QTest::newRow("database di un altro programma")
        << ""
        << "030125-Archivio.mdb" << QByteArray("sqlite") << "Il file di backup non può";
    QTest::newRow("di una versione più recente")
        << ""
        << "040125-Archivio.mdb" << QByteArray("2.0.2")
        << "Il file di backup non può essere ripristinato. L'archivio è stato scritto da una "
           "versione più recente";
    // A server's dump for an archive file, an archive file for a server archive.
    QTest::newRow("backup dell'altro tipo di archivio")
        << ""
        << "050125-Archivio.mdb" << QByteArray("altro tipo")
        << "Il file di backup non può essere ripristinato. Il file non è un archivio";
}

void TestBackup::ripristinoRifiutato() {
    QFETCH(QString, cartella);
    QFETCH(QString, selezionato);
    QFETCH(QByteArray, contenuto);
    QFETCH(QString, messaggio);
    Ripristino r;
    const QString file = r.cartella + QLatin1Char('/') + selezionato;
    if (contenuto == "sqlite") {
        // A database, but not an archive of this program.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("x"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE Clienti (Nome TEXT)"));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("x"));
    } else if (contenuto == "2.0.2" && ServerDiProva::Attivo()) {
        // The dump of the archive while a newer program had stamped it.
        const QVariant stampata =
            r.t.Valore(QStringLiteral("SELECT Versione FROM TabellaVersione"));
        r.t.Esegui(QStringLiteral("UPDATE TabellaVersione SET Versione = '2.0.2'"));
        QVERIFY(IstantaneaArchivio(r.t.c, r.t.Percorso(), file).ok());
        r.t.Esegui(QStringLiteral("UPDATE TabellaVersione SET Versione = ?"), {stampata});
    } else if (contenuto == "2.0.2") {
        QVERIFY(QFile::copy(r.backup, file));
        Archivio a(file);
        a.Esegui(QStringLiteral("UPDATE TabellaVersione SET Versione = '2.0.2'"));
    } else if (contenuto == "altro tipo") {
        QVERIFY(ScriviFile(file, ServerDiProva::Attivo()
                                     ? QByteArray("SQLite format 3\0", 16) + "resto"
                                     : QByteArray("PGDMP\x01\x0e\x00resto", 13)));
    } else if (!contenuto.isEmpty()) {
        QVERIFY(ScriviFile(file, contenuto));
    }
    if (!cartella.isEmpty()) {
        r.cartella = cartella;
    }
    const QByteArray prima = Impronta(r.t);
    r.Conferma();
    QVERIFY(!r.Esegui(selezionato));
    QVERIFY2(r.t.dialoghi.Ultimo().startsWith(messaggio), qPrintable(r.t.dialoghi.Ultimo()));
    QCOMPARE(r.t.dialoghi.chiesti.back().icona, Icona::Errore);
    // Nothing closed, copied or written.
    QVERIFY(r.fatti.isEmpty());
    QCOMPARE(Impronta(r.t), prima);
    QVERIFY(!QFileInfo::exists(r.t.c.CartellaImpostazioni + QLatin1Char('/') + Nome("copia.mdb")));
}

void TestBackup::copiaDiSicurezza_data() {
    // A name after "archivio:" is created as a real archive, a plain name as a small file of text.
    // Both must survive the restore.
    QTest::addColumn<QStringList>("presenti");
    QTest::addColumn<QString>("attesa");
    QTest::newRow("nome libero") << QStringList{} << "copia.mdb";
    QTest::newRow("copia di prima") << QStringList{"copia.mdb"} << "copia (2).mdb";
    QTest::newRow("archivio copia.mdb")
        << QStringList{"archivio:copia.mdb", "copia (2).mdb"} << "copia (3).mdb";
    // The names are tried from the start: "copia (2).mdb" is taken, but "copia.mdb" is free and is
    // the one used.
    QTest::newRow("solo il secondo nome preso")
        << QStringList{"archivio:copia (2).mdb"} << "copia.mdb";
}

void TestBackup::copiaDiSicurezza() {
    QFETCH(QStringList, presenti);
    QFETCH(QString, attesa);
    attesa = Nome(attesa);
    Ripristino r;
    const QDir programma(r.t.c.CartellaImpostazioni);
    // What is there already, an earlier safety copy or an archive of the user's, is never
    // replaced: the copy takes the first free name.
    QMap<QString, QByteArray> prima;
    for (const QString& voce : presenti) {
        const QString nome = Nome(voce.section(QLatin1Char(':'), -1));
        const QString file = programma.filePath(nome);
        if (voce.startsWith(QLatin1String("archivio:")) && ServerDiProva::Attivo()) {
            // A dump of the user's that happens to bear the name.
            QVERIFY(QFile::copy(r.backup, file));
        } else if (voce.startsWith(QLatin1String("archivio:"))) {
            QVERIFY(QFile::copy(r.t.Percorso(), file));
            Archivio(file).Esegui(
                QStringLiteral("UPDATE TabellaMovimenti SET Descrizione = "
                               "'altro archivio'"));
        } else {
            QVERIFY(ScriviFile(file, "vecchia"));
        }
        prima.insert(file, LeggiFile(file));
    }
    r.Conferma();
    QVERIFY(r.Esegui());
    const QString copia = programma.filePath(attesa);
    QCOMPARE(Descrizioni(copia), QStringList{QStringLiteral("attuale")});
    QCOMPARE(Integrita(copia), QStringLiteral("ok"));
    QVERIFY2(r.t.dialoghi.Ultimo().contains(QDir::toNativeSeparators(copia)),
             qPrintable(r.t.dialoghi.Ultimo()));
    for (auto f = prima.cbegin(); f != prima.cend(); ++f) {
        QCOMPARE(LeggiFile(f.key()), f.value());
    }
    QCOMPARE(programma.entryList(QDir::Files).size(), prima.size() + 1);
    QCOMPARE(Descrizioni(r.t.Percorso()), QStringList{QStringLiteral("salvato")});
    QCOMPARE(Integrita(r.t.Percorso()), QStringLiteral("ok"));
    // The backup itself is only read.
    QCOMPARE(Descrizioni(r.backup), QStringList{QStringLiteral("salvato")});
}

void TestBackup::copiaDiSicurezzaImpossibile() {
    Ripristino r;
    // Where the safety copy goes cannot be written: nothing is restored.
    QVERIFY(ScriviFile(r.t.Cartella() + QStringLiteral("/unfile"), "x"));
    r.t.c.CartellaImpostazioni = r.t.Cartella() + QStringLiteral("/unfile/programma");
    const QByteArray prima = Impronta(r.t);
    r.Conferma();
    QVERIFY(!r.Esegui());
    QVERIFY2(r.t.dialoghi.Ultimo().startsWith(
                 QStringLiteral("Non è stato possibile fare la copia di sicurezza")),
             qPrintable(r.t.dialoghi.Ultimo()));
    QVERIFY(r.t.dialoghi.Ultimo().endsWith(
        QStringLiteral("Ripristino non effettuato: l'archivio è com'era.")));
    QCOMPARE(Impronta(r.t), prima);
    // The main window, closed for the restore, comes back.
    QCOMPARE(r.fatti, (QStringList{"chiusa", "aperta"}));
}

// A backup that another tool left in WAL mode is read as it lies: no -wal or -shm file appears
// beside it, its bytes stay as they were, and the archive it is restored into keeps the
// rollback journal.
void TestBackup::sorgenteInWalIntatta() {
    SOLO_SU_FILE("un file di SQLite in modo WAL");
    Ripristino r;
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(r.backup).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    QVERIFY(!QFileInfo::exists(r.backup + QStringLiteral("-wal")));
    const QByteArray prima = LeggiFile(r.backup);
    QCOMPARE(prima.at(18), '\x02');
    const QStringList accanto = QDir(r.cartella).entryList(QDir::Files);

    const EsitoRipristino esito = RipristinaArchivio(r.t.c, r.backup);
    QVERIFY2(esito.ok(), qPrintable(esito.errore.descrizione));
    QCOMPARE(QDir(r.cartella).entryList(QDir::Files), accanto);
    QCOMPARE(LeggiFile(r.backup), prima);
    QCOMPARE(Descrizioni(r.t.Percorso()), QStringList{QStringLiteral("salvato")});
    QCOMPARE(r.t.Valore(QStringLiteral("PRAGMA journal_mode")).toString(),
             QStringLiteral("delete"));
    QFile f(r.t.Percorso());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray testa = f.read(20);
    QCOMPARE(testa.at(18), '\x01');
    QCOMPARE(testa.at(19), '\x01');
}

void TestBackup::ripristinoArchivioOccupato() {
    Ripristino r;
    // Another copy holds the archive past the retries (on a server: another session is connected
    // to its database): the content stays as it was.
    std::optional<BloccoAltroProcesso> altro;
    std::optional<Archivio> sessione;
    if (ServerDiProva::Attivo()) {
        sessione.emplace(r.t.Percorso());
    } else {
        altro.emplace(r.t.Percorso());
        QVERIFY(altro->Bloccato());
    }
    const EsitoRipristino esito = RipristinaArchivio(r.t.c, r.backup);
    QVERIFY(!esito.ok());
    QVERIFY(ErroreOccupato(esito.errore.codice));
    QCOMPARE(MessaggioRipristinoNonEseguito(esito),
             QStringLiteral("IN QUESTO MOMENTO L'ARCHIVIO RISULTA OCCUPATO, \n RITENTARE "
                            "L'OPERAZIONE DOPO AVER RIAVVIATO IL PROGRAMMA"));
    QVERIFY(esito.copiaSicurezza.isEmpty());
    QVERIFY(!QFileInfo::exists(r.t.c.CartellaImpostazioni + QLatin1Char('/') + Nome("copia.mdb")));
    if (altro) {
        altro->Libera();
    }
    sessione.reset();
    QCOMPARE(Descrizioni(r.t.Percorso()), QStringList{QStringLiteral("attuale")});
    QCOMPARE(Integrita(r.t.Percorso()), QStringLiteral("ok"));
}

void TestBackup::ripristinoDiscoPieno() {
    SOLO_SU_FILE("il file dell'archivio su un disco pieno");
    // The archive on a small disk; the backup is much larger than the room left.
    ArchivioTemporaneo grande;
    AggiungiMovimenti(grande, 12000, QStringLiteral("Movimento con una descrizione lunga"));
    const QString backup = grande.Cartella() + QStringLiteral("/171226-Archivio.mdb");
    QVERIFY(IstantaneaArchivio(grande.c, grande.Percorso(), backup).ok());

    QTemporaryDir dir;
    const QString disco = dir.filePath(QStringLiteral("disco"));
    FileSystemPiccolo fs(disco, 400);
    if (!fs.Montato()) {
        QSKIP("Mounting a small file system needs root.");
    }
    ArchivioTemporaneo t(false);
    t.c.PercorsoArchivio = disco + QStringLiteral("/Archivio.mdb");
    t.c.CartellaImpostazioni = dir.path();
    QVERIFY(CreaDB(t.c, {}, false).errore.ok());
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("attuale"), {}, 1, 0);
    const QByteArray prima = LeggiFile(t.Percorso());
    QVERIFY(QFileInfo(backup).size() > 400 * 1024);

    const EsitoRipristino esito = RipristinaArchivio(t.c, backup);
    QVERIFY(!esito.ok());
    QCOMPARE(esito.passo, EsitoRipristino::Passo::Scrittura);
    QCOMPARE(esito.errore.codice, CodiciErrore::DiscoPieno);
    QCOMPARE(LeggiFile(t.Percorso()), prima);
    QCOMPARE(Descrizioni(t.Percorso()), QStringList{QStringLiteral("attuale")});
    QCOMPARE(File(disco), QStringList{QStringLiteral("Archivio.mdb")});
}

void TestBackup::backupVecchioAggiornato() {
    Ripristino r;
    // A backup from an older program: an older stamp and a table it did not have yet.
    if (ServerDiProva::Attivo()) {
        // Its dump taken while the database was as an older program left it; then the archive
        // brought up to date and changed again.
        r.t.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Descrizione = 'salvato'"));
        r.t.Esegui(QStringLiteral("DROP TABLE Stampa2"));
        r.t.Esegui(QStringLiteral("UPDATE TabellaVersione SET Versione = '2.0.0'"));
        QVERIFY(EseguiBackupArchivio(r.t.c, r.cartella, Giorno).ok());
        QVERIFY(CreaDB(r.t.c, {}, false).errore.ok());
        r.t.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Descrizione = 'attuale'"));
    } else {
        Archivio a(r.backup);
        a.Esegui(QStringLiteral("DROP TABLE Stampa2"));
        a.Esegui(QStringLiteral("UPDATE TabellaVersione SET Versione = '2.0.0'"));
    }
    r.Conferma();
    QVERIFY(r.Esegui());
    Archivio a(r.t.Percorso());
    QVERIFY(a.EsisteTabella(QStringLiteral("Stampa2")));
    QCOMPARE(Descrizioni(r.t.Percorso()), QStringList{QStringLiteral("salvato")});
}

namespace {
// A setting of the environment for one test, put back however it ends.
class Variabile {
  public:
    Variabile(const char* nome, const QByteArray& valore)
        : nome_(nome), prima_(qgetenv(nome)), cera_(qEnvironmentVariableIsSet(nome)) {
        qputenv(nome, valore);
    }
    ~Variabile() {
        if (cera_) {
            qputenv(nome_, prima_);
        } else {
            qunsetenv(nome_);
        }
    }
    Variabile(const Variabile&) = delete;
    Variabile& operator=(const Variabile&) = delete;

  private:
    const char* nome_;
    QByteArray prima_;
    bool cera_;
};

}  // namespace

// A backup put back gives every row again as it was, keys and amounts to the cent, and the
// counters go on from where they were when it was made; the safety copy holds what was replaced.
void TestBackup::andataERitorno() {
    ArchivioTemporaneo t;
    t.c.CartellaImpostazioni = t.Cartella() + QStringLiteral("/programma");
    QDir().mkpath(t.c.CartellaImpostazioni);
    AggiungiMovimenti(t, 300, QStringLiteral("Movimento"));
    t.AggiungiMovimento(QStringLiteral("2024-12-31"), QStringLiteral("Affitto dell'ufficio, è"),
                        QStringLiteral("Rossi S.r.l."), 1234.56, 0.01, QStringLiteral("Pagato"), 1);
    const QString tutte = QStringLiteral("SELECT * FROM TabellaMovimenti ORDER BY Indice");
    const QList<QVariantList> prima = t.Righe(tutte);
    const qint64 ultima =
        t.Valore(QStringLiteral("SELECT max(Indice) FROM TabellaMovimenti")).toLongLong();
    const EsitoBackup backup =
        EseguiBackupArchivio(t.c, t.Cartella() + QStringLiteral("/backup"), Giorno);
    QVERIFY2(backup.ok(), qPrintable(backup.errore.descrizione));

    t.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti WHERE Indice % 3 = 0"));
    t.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Pagamento = Pagamento + 0.5"));
    AggiungiMovimenti(t, 20, QStringLiteral("Dopo il backup"));
    const QStringList sostituite = Descrizioni(t.Percorso());

    const EsitoRipristino esito = RipristinaArchivio(t.c, backup.file);
    QVERIFY2(esito.ok(), qPrintable(esito.errore.descrizione));
    QCOMPARE(t.Righe(tutte), prima);
    QCOMPARE(Integrita(t.Percorso()), QStringLiteral("ok"));
    QCOMPARE(t.AggiungiMovimento(QStringLiteral("2025-01-01"), QStringLiteral("nuovo"), {}, 1, 0),
             ultima + 1);
    QCOMPARE(Descrizioni(esito.copiaSicurezza), sostituite);
}

// Without PostgreSQL's programs on this computer a server archive is neither saved nor
// restored, and the user is told which package brings them; nothing is written.
void TestBackup::programmiDelServerMancanti() {
    if (!ServerDiProva::Attivo()) {
        QSKIP("solo gli archivi su un server si salvano con pg_dump");
    }
    Ripristino r;
    const QByteArray prima = Impronta(r.t);
    const QByteArray backup = LeggiFile(r.backup);
    EsitoBackup salvataggio;
    EsitoRipristino ripristino;
    {
        // A PATH without them, and none of the folders the server's packages use.
        const Variabile path("PATH", QFile::encodeName(r.t.Cartella()));
        const Variabile cartelle("TARVENNA_CARTELLE_POSTGRES", "");
        salvataggio = EseguiBackupArchivio(r.t.c, r.cartella, Giorno);
        ripristino = RipristinaArchivio(r.t.c, r.backup);
    }
    QCOMPARE(salvataggio.errore.codice, CodiciErrore::StrumentoMancante);
    const QString detto = MessaggioBackupNonEseguito(salvataggio);
    QVERIFY2(detto.contains(QStringLiteral("pg_dump")) && detto.contains(PacchettoClientPostgres),
             qPrintable(detto));
    QCOMPARE(File(r.cartella), QStringList{NomeBackup()});
    QCOMPARE(LeggiFile(r.backup), backup);

    QCOMPARE(ripristino.errore.codice, CodiciErrore::StrumentoMancante);
    const QString ripristinoDetto = MessaggioRipristinoNonEseguito(ripristino);
    QVERIFY2(ripristinoDetto.contains(QStringLiteral("pg_restore")) &&
                 ripristinoDetto.contains(PacchettoClientPostgres),
             qPrintable(ripristinoDetto));
    QCOMPARE(Impronta(r.t), prima);
    QVERIFY(QDir(r.t.c.CartellaImpostazioni).isEmpty());
}

// The server goes away while pg_dump is under way (waiting for a table another session holds):
// the user is told the server cannot be reached, and the morning's backup is all there is, whole.
void TestBackup::serverFermatoDuranteIlBackup() {
    if (!ServerDiProva::Attivo()) {
        QSKIP("solo gli archivi su un server si salvano con pg_dump");
    }
    ServerProprio server;
    QVERIFY(server.ok());
    ArchivioTemporaneo t(false);
    t.c.PercorsoArchivio = server.FileConnessione(t.Cartella());
    IndirizzoServer indirizzo;
    QVERIFY(LeggiIndirizzoServer(t.c.PercorsoArchivio, indirizzo).ok());
    QVERIFY(CreaDB(t.c, {}, false).errore.ok());
    AggiungiMovimenti(t, 100, QStringLiteral("Movimento"));
    const QString cartella = t.Cartella() + QStringLiteral("/backup");
    const EsitoBackup mattina = EseguiBackupArchivio(t.c, cartella, Giorno);
    QVERIFY2(mattina.ok(), qPrintable(mattina.errore.descrizione));
    const QByteArray prima = LeggiFile(mattina.file);

    EsitoBackup sera;
    {
        // Another session holds the movements' table: pg_dump waits on it until the server stops.
        QSqlDatabase blocco =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("blocco"));
        blocco.setHostName(indirizzo.host);
        blocco.setPort(indirizzo.porta);
        blocco.setDatabaseName(indirizzo.database);
        blocco.setUserName(indirizzo.utente);
        QVERIFY2(blocco.open(), qPrintable(blocco.lastError().text()));
        QSqlQuery q(blocco);
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.exec(QStringLiteral("LOCK TABLE tabellamovimenti IN ACCESS EXCLUSIVE MODE")));
        std::thread ferma([&server] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            server.Script(QStringLiteral("ferma"));
        });
        sera = EseguiBackupArchivio(t.c, cartella, Giorno);
        ferma.join();
        q = QSqlQuery();
        blocco.close();
        blocco = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("blocco"));
    }
    QVERIFY2(sera.errore.codice == CodiciErrore::ServerNonRaggiungibile,
             qPrintable(sera.errore.descrizione));
    // It waited for the table as for a busy archive until the server went.
    QVERIFY(t.attese > 0);
    QVERIFY2(MessaggioBackupNonEseguito(sera).contains(QStringLiteral("Server non raggiungibile")),
             qPrintable(MessaggioBackupNonEseguito(sera)));
    QCOMPARE(File(cartella), QStringList{mattina.file.section(QLatin1Char('/'), -1)});
    QCOMPARE(LeggiFile(mattina.file), prima);
}

// The server goes away while pg_restore writes the backup in: its one transaction never commits,
// so the archive is as it was once the server is back; the user is told the server cannot be
// reached and where the safety copy is, which is kept (whether the server committed cannot be
// known once the connection is gone).
void TestBackup::serverFermatoDuranteIlRipristino() {
    if (!ServerDiProva::Attivo()) {
        QSKIP("solo gli archivi su un server si ripristinano con pg_restore");
    }
    ServerProprio server;
    QVERIFY(server.ok());
    ArchivioTemporaneo t(false);
    t.c.PercorsoArchivio = server.FileConnessione(t.Cartella());
    t.c.CartellaImpostazioni = t.Cartella() + QStringLiteral("/programma");
    QDir().mkpath(t.c.CartellaImpostazioni);
    QVERIFY(CreaDB(t.c, {}, false).errore.ok());
    // Enough rows that pg_restore is seen copying them in.
    AggiungiMovimenti(t, 200000, QStringLiteral("Salvato"));
    const EsitoBackup backup =
        EseguiBackupArchivio(t.c, t.Cartella() + QStringLiteral("/backup"), Giorno);
    QVERIFY2(backup.ok(), qPrintable(backup.errore.descrizione));
    t.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti WHERE Indice > 10"));
    t.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Descrizione = 'attuale'"));
    const QStringList prima = Descrizioni(t.Percorso());
    IndirizzoServer indirizzo;
    QVERIFY(LeggiIndirizzoServer(t.c.PercorsoArchivio, indirizzo).ok());

    bool visto = false;
    std::thread sorvegliante([&] {
        // From the server's own database, which the restore does not count as another user.
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("sorvegliante"));
            db.setHostName(indirizzo.host);
            db.setPort(indirizzo.porta);
            db.setDatabaseName(QStringLiteral("postgres"));
            db.setUserName(indirizzo.utente);
            if (db.open()) {
                QElapsedTimer tempo;
                tempo.start();
                while (!visto && tempo.elapsed() < 60000) {
                    QSqlQuery q(db);
                    q.exec(QStringLiteral(
                        "SELECT count(*) FROM pg_stat_activity WHERE datname = 'ufficio' AND "
                        "state = 'active' AND query LIKE 'COPY %FROM stdin%'"));
                    visto = q.next() && q.value(0).toInt() > 0;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sorvegliante"));
        server.Script(QStringLiteral("interrompi"));
    });
    const EsitoRipristino esito = RipristinaArchivio(t.c, backup.file);
    sorvegliante.join();
    QVERIFY(visto);
    QVERIFY(!esito.ok());
    QCOMPARE(esito.passo, EsitoRipristino::Passo::Scrittura);
    QVERIFY2(esito.errore.codice == CodiciErrore::ServerNonRaggiungibile,
             qPrintable(esito.errore.descrizione));
    const QString detto = MessaggioRipristinoNonEseguito(esito);
    QVERIFY2(detto.contains(QStringLiteral("Server non raggiungibile")) &&
                 detto.contains(QDir::toNativeSeparators(esito.copiaSicurezza)),
             qPrintable(detto));

    QVERIFY(server.Script(QStringLiteral("riprendi")));
    QCOMPARE(Descrizioni(t.Percorso()), prima);
    QCOMPARE(Descrizioni(esito.copiaSicurezza), prima);
}

// Runs on a QCoreApplication, so no display is needed: the tests answer the dialogs from queues
// and read back their texts. The .moc file is included because the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
