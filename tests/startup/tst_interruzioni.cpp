// Processes killed (SIGKILL) in the middle of their work: a writer, a backup, a compaction. The
// archive must open with everything committed, and the backup folder must hold no half-written
// file under a backup's name.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTest>

#include "archive/OperazioniArchivio.h"
#include "startup/AmbienteAvvio.h"
#include "startup/Backup.h"
#include "startup/Scrittori.h"
#include "support/Strumenti.h"

namespace {
// A digest of every movement and card, keys included.
QByteArray Impronta(const QString& archivio) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    Archivio a(archivio);
    for (const char* sql : {"SELECT Indice, DataScadenza, Descrizione, CliFor, Pagamento FROM "
                            "TabellaMovimenti ORDER BY Indice",
                            "SELECT Indice, RagioneSociale FROM TabellaCliFor ORDER BY Indice"}) {
        QSqlQuery q = a.Esegui(QString::fromLatin1(sql));
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i) {
                h.addData(q.value(i).toString().toUtf8());
                h.addData("|");
            }
        }
    }
    return h.result();
}
int Movimenti(const QString& archivio) {
    return AmbienteAvvio::Movimenti(archivio);
}
// Runs tarvenna-cli and kills it after `ms` (at once when 0); true when it was killed before it
// ended by itself.
bool UccidiDopo(const QStringList& argomenti, int ms) {
    QProcess p;
    p.start(QStringLiteral(TARVENNA_CLI), argomenti);
    p.waitForStarted(10000);
    if (p.waitForFinished(ms)) {
        return false;
    }
    p.kill();
    p.waitForFinished(10000);
    return true;
}
// A new movement saved by another process: then no journal is left beside the archive.
void DopoUnaScrittura(const QString& archivio) {
    QProcess p;
    p.start(
        QStringLiteral(TARVENNA_CLI),
        {QStringLiteral("inserisci"), archivio, QStringLiteral("--scadenza"),
         QStringLiteral("01/01/2025"), QStringLiteral("--descrizione"), QStringLiteral("dopo")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(archivio + QStringLiteral("-journal")));
    QCOMPARE(IntegritaDi(archivio), QStringLiteral("ok"));
}

qint64 Durata(const QStringList& argomenti) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral(TARVENNA_CLI), argomenti);
    p.waitForFinished(60000);
    return t.elapsed();
}
}  // namespace

class TestInterruzioni : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void scrittoriUccisi();
    void backupUcciso();
    void parzialiAbbandonati();
    void compattazioneUccisa();
};

void TestInterruzioni::scrittoriUccisi() {
    QTemporaryDir dir;
    const QString archivio = dir.filePath(QStringLiteral("Archivio.mdb"));
    AmbienteAvvio::CreaArchivio(archivio);
    AmbienteAvvio::AggiungiMovimenti(archivio, 2000, QStringLiteral("Iniziale"));
    Scrittori scrittori(archivio, 8);
    scrittori.UccidiACaso(60);
    scrittori.Avvia();
    scrittori.Attendi(1500);
    scrittori.Ferma();

    int uccisi = 0;
    for (const Scrittori::Inserimento& i : scrittori.Inserimenti()) {
        uccisi += i.ucciso ? 1 : 0;
    }
    qInfo("%d writers killed, %d saved", uccisi, scrittori.Riusciti());
    QVERIFY(uccisi > 0);
    // The next opening rolls back whatever a killed writer left half done.
    QCOMPARE(IntegritaDi(archivio), QStringLiteral("ok"));
    const QSet<QString> presenti = DescrizioniIn(archivio);
    for (const Scrittori::Inserimento& i : scrittori.Inserimenti()) {
        if (i.riuscito) {
            QVERIFY2(presenti.contains(i.descrizione), qPrintable(i.descrizione));
        }
    }
    QCOMPARE(Movimenti(archivio) - 2000 >= scrittori.Riusciti(), true);
    // And it takes the next write. (A writer killed as it created its journal may leave an empty
    // one, which is no hot journal; the next commit removes it.)
    DopoUnaScrittura(archivio);
}

void TestInterruzioni::backupUcciso() {
    QTemporaryDir dir;
    const QString archivio = dir.filePath(QStringLiteral("Archivio.mdb"));
    const QString cartella = dir.filePath(QStringLiteral("backup"));
    AmbienteAvvio::CreaArchivio(archivio);
    AmbienteAvvio::AggiungiMovimenti(archivio, 30000, QStringLiteral("Mattina"));
    const QStringList comando{QStringLiteral("backup"), archivio, cartella};
    // The morning's backup, then more work.
    const qint64 durata = Durata(comando);
    const QString file = cartella + QLatin1Char('/') +
                         NomeFileBackup(QStringLiteral("Archivio.mdb"), QDate::currentDate());
    const QByteArray mattina = LeggiFile(file);
    QVERIFY(!mattina.isEmpty());
    AmbienteAvvio::AggiungiMovimenti(archivio, 10000, QStringLiteral("Pomeriggio"));
    const QByteArray impronta = Impronta(archivio);

    int uccisi = 0;
    for (int k = 0; k < 12; ++k) {
        uccisi += UccidiDopo(comando, static_cast<int>(durata * k / 10)) ? 1 : 0;
        // Under the backup's name: the morning's file, or a whole new backup.
        QCOMPARE(QDir(cartella).entryList({QStringLiteral("*.mdb")}, QDir::Files),
                 QStringList{QFileInfo(file).fileName()});
        if (LeggiFile(file) != mattina) {
            QCOMPARE(IntegritaDi(file), QStringLiteral("ok"));
            QCOMPARE(Movimenti(file), 40000);
        }
        QCOMPARE(Impronta(archivio), impronta);
    }
    qInfo("%d of 12 backups killed half-way (a whole one takes %lld ms)", uccisi, durata);
    QVERIFY(uccisi > 0);
    QCOMPARE(IntegritaDi(archivio), QStringLiteral("ok"));
}

void TestInterruzioni::parzialiAbbandonati() {
    QTemporaryDir dir;
    const QString archivio = dir.filePath(QStringLiteral("Archivio.mdb"));
    AmbienteAvvio::CreaArchivio(archivio);
    const QString file = dir.filePath(QStringLiteral("backup/171226-Archivio.mdb"));
    QDir().mkpath(QFileInfo(file).path());
    // Left by a killed backup two hours ago, and one being written right now by another copy.
    const QString vecchio = file + SuffissoParziale + QStringLiteral("0000000000000001");
    const QString recente = file + SuffissoParziale + QStringLiteral("0000000000000002");
    for (const QString& f : {vecchio, recente}) {
        QVERIFY(ScriviFile(f, "mezzo backup"));
    }
    {
        QFile p(vecchio);
        QVERIFY(p.open(QIODevice::ReadWrite));
        QVERIFY(p.setFileTime(QDateTime::currentDateTime().addSecs(-7200),
                              QFileDevice::FileModificationTime));
    }
    Contesto c;
    QVERIFY(IstantaneaArchivio(c, archivio, file).ok());
    QVERIFY(!QFileInfo::exists(vecchio));
    QVERIFY(QFileInfo::exists(recente));
    QCOMPARE(IntegritaDi(file), QStringLiteral("ok"));
}

void TestInterruzioni::compattazioneUccisa() {
    QTemporaryDir dir;
    const QString archivio = dir.filePath(QStringLiteral("Archivio.mdb"));
    AmbienteAvvio::CreaArchivio(archivio);
    AmbienteAvvio::AggiungiMovimenti(archivio, 60000, QStringLiteral("Movimento"));
    {
        Archivio a(archivio);
        a.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti WHERE Indice % 3 = 0"));
    }
    const QByteArray impronta = Impronta(archivio);
    // Timed on a copy, so that the archive still has room to shrink when killed.
    const QString prova = dir.filePath(QStringLiteral("Prova.mdb"));
    QVERIFY(QFile::copy(archivio, prova));
    const qint64 durata = Durata({QStringLiteral("compatta"), prova});
    int uccisi = 0;
    for (int k = 0; k < 12; ++k) {
        uccisi +=
            UccidiDopo({QStringLiteral("compatta"), archivio}, static_cast<int>(durata * k / 10))
                ? 1
                : 0;
        QCOMPARE(IntegritaDi(archivio), QStringLiteral("ok"));
        QCOMPARE(Impronta(archivio), impronta);
    }
    qInfo("%d of 12 compactions killed half-way (a whole one takes %lld ms)", uccisi, durata);
    QVERIFY(uccisi > 0);
    DopoUnaScrittura(archivio);
}

QTEST_GUILESS_MAIN(TestInterruzioni)
#include "tst_interruzioni.moc"
