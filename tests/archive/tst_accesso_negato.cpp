// Conditions that waiting will not mend: a disk that is full or read-only, a file that cannot be
// changed, a link that loops, a path too long for the engine. Each is said at once, with what is
// wrong, and leaves the archive (or the lack of one) as it was; reading keeps working where the
// file can be read.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/Variabili.h"
#include "archive/Versione.h"
#include "support/ArchivioTemporaneo.h"
#include "support/FileSystemPieno.h"

namespace {
QByteArray Impronta(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

bool Immutabile(const QString& file, bool si) {
    return QProcess::execute(QStringLiteral("chattr"),
                             {si ? QStringLiteral("+i") : QStringLiteral("-i"), file}) == 0;
}
}  // namespace

class TestAccessoNegato : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void scritturaImpossibile_data();
    void scritturaImpossibile();
    void creazioneImpossibile_data();
    void creazioneImpossibile();
};

void TestAccessoNegato::scritturaImpossibile_data() {
    QTest::addColumn<QString>("guasto");
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("parola");  // what the message must say
    QTest::newRow("disco in sola lettura")
        << "sola lettura" << CodiciErrore::SolaLettura << "sola lettura";
    QTest::newRow("file immutabile") << "immutabile" << CodiciErrore::SolaLettura << "sola lettura";
    QTest::newRow("disco pieno") << "pieno" << CodiciErrore::DiscoPieno << "pieno";
}

void TestAccessoNegato::scritturaImpossibile() {
    QFETCH(QString, guasto);
    QFETCH(int, codice);
    QFETCH(QString, parola);
    FileSystemPieno fs;
    RICHIEDI_FILE_SYSTEM_PIENO(fs);
    ArchivioTemporaneo t(false);
    t.c.PercorsoArchivio = fs.Percorso(QStringLiteral("Ditta.mdb"));
    QVERIFY(CreaDB(t.c, {}, false).errore.ok());
    QCOMPARE(ControllaVersione(t.c, t.c.VersioneProgramma, {}), EsitoVersione::Timbrato);
    QVERIFY(ScriviVariabile(t.c, QStringLiteral("Prima"), QStringLiteral("c'era")).ok());
    if (guasto == QLatin1String("sola lettura")) {
        QVERIFY(fs.SolaLettura(true));
    } else if (guasto == QLatin1String("immutabile")) {
        if (!Immutabile(t.Percorso(), true)) {
            QSKIP("this file system keeps no immutable flag");
        }
    } else {
        fs.Riempi();
    }
    const QByteArray prima = Impronta(t.Percorso());
    const int attesePrima = t.attese;

    const ErroreDB e = ScriviVariabile(t.c, QStringLiteral("Dopo"), QString(200, QLatin1Char('x')));

    QCOMPARE(e.codice, codice);
    QCOMPARE(t.attese, attesePrima);  // said at once, never waited for
    QVERIFY2(MessaggioErrore(e).contains(parola), qPrintable(MessaggioErrore(e)));
    QCOMPARE(Impronta(t.Percorso()), prima);
    // Reading goes on as before.
    QCOMPARE(LeggiVariabile(t.c, QStringLiteral("Prima")), QStringLiteral("c'era"));
    QCOMPARE(ControllaVersione(t.c, t.c.VersioneProgramma, {}), EsitoVersione::Invariato);
    Immutabile(t.Percorso(), false);
    fs.SolaLettura(false);
}

void TestAccessoNegato::creazioneImpossibile_data() {
    QTest::addColumn<QString>("guasto");
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("parola");
    QTest::newRow("collegamento in ciclo")
        << "ciclo" << CodiciErrore::CartellaNonAccessibile << "non è accessibile";
    QTest::newRow("percorso troppo lungo")
        << "percorso" << CodiciErrore::PercorsoTroppoLungo << "troppo lungo";
    QTest::newRow("nome troppo lungo")
        << "nome" << CodiciErrore::PercorsoTroppoLungo << "troppo lungo";
    QTest::newRow("disco pieno") << "pieno" << CodiciErrore::DiscoPieno << "pieno";
}

void TestAccessoNegato::creazioneImpossibile() {
    QFETCH(QString, guasto);
    QFETCH(int, codice);
    QFETCH(QString, parola);
    ArchivioTemporaneo t(false);
    FileSystemPieno fs;
    QString cartella = t.Cartella();
    if (guasto == QLatin1String("ciclo")) {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes shortcuts (.lnk files) on Windows, not links the system follows");
#endif
        QVERIFY(QFile::link(QStringLiteral("b.mdb"), QDir(cartella).filePath("a.mdb")));
        QVERIFY(QFile::link(QStringLiteral("a.mdb"), QDir(cartella).filePath("b.mdb")));
        t.c.PercorsoArchivio = QDir(cartella).filePath(QStringLiteral("a.mdb"));
    } else if (guasto == QLatin1String("percorso")) {
        // Folders that exist, 520 characters deep: the engine opens no more than 512.
        while (cartella.size() < 520) {
            cartella += QStringLiteral("/") + QString(40, QLatin1Char('d'));
        }
        QVERIFY(QDir().mkpath(cartella));
        t.c.PercorsoArchivio = cartella + QStringLiteral("/Ditta.mdb");
    } else if (guasto == QLatin1String("nome")) {
        // A name that fits the folder but leaves no room for its journal's.
        t.c.PercorsoArchivio = QDir(cartella).filePath(QString(246, QLatin1Char('n')) + ".mdb");
    } else {
        RICHIEDI_FILE_SYSTEM_PIENO(fs);
        fs.Riempi();
        cartella = fs.Cartella();
        t.c.PercorsoArchivio = fs.Percorso(QStringLiteral("Ditta.mdb"));
    }
    const QStringList prima = QDir(cartella).entryList(QDir::AllEntries | QDir::System |
                                                       QDir::Hidden | QDir::NoDotAndDotDot);

    const EsitoControllo e = CreaDB(t.c, {}, false);

    QCOMPARE(e.errore.codice, codice);
    QCOMPARE(t.attese, 0);
    QVERIFY2(MessaggioErrore(e.errore).contains(parola), qPrintable(MessaggioErrore(e.errore)));
    // No empty or half-made archive is left behind.
    QCOMPARE(QDir(cartella).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                      QDir::NoDotAndDotDot),
             prima);
}

QTEST_GUILESS_MAIN(TestAccessoNegato)
#include "tst_accesso_negato.moc"
