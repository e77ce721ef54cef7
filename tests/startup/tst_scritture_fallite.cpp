// Every writer of a file beside the program, and the copy that moves an older installation's
// archive, on a disk that refuses the write (full, or mounted read-only): the old content must
// survive byte for byte, no work file may be left, and the failure must be reported.
#include <QTest>

#include "archive/FileIni.h"
#include "archive/Percorsi.h"
#include "startup/AmbienteAvvio.h"
#include "startup/Avvio.h"
#include "support/FileSystemPieno.h"
#include "support/Strumenti.h"

class TestScrittureFallite : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void fileAccantoAlProgramma_data();
    void fileAccantoAlProgramma();
    void copiaArchivioVecchioSuDiscoPieno();
};

void TestScrittureFallite::fileAccantoAlProgramma_data() {
    QTest::addColumn<QString>("scrittore");
    QTest::addColumn<bool>("pieno");  // false: the disk is mounted read-only instead
    for (const char* s : {"ScriviFileIni", "ScriviRiga"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 disco pieno").arg(QLatin1String(s))))
            << QString::fromLatin1(s) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 sola lettura").arg(QLatin1String(s))))
            << QString::fromLatin1(s) << false;
    }
}

void TestScrittureFallite::fileAccantoAlProgramma() {
    QFETCH(QString, scrittore);
    QFETCH(bool, pieno);
    FileSystemPieno fs;
    RICHIEDI_FILE_SYSTEM_PIENO(fs);
    const QString file = fs.Percorso(QStringLiteral("Tarvenna.inf"));
    // Longer than anything left free, so that only a part of it could be written.
    const QString lungo(200, QLatin1Char('x'));
    auto scrivi = [&](const QString& valore) {
        return scrittore == QLatin1String("ScriviRiga")
                   ? ScriviRiga(file, valore)
                   : ScriviFileIni(file, QStringLiteral("Database"), QStringLiteral("Percorso"),
                                   valore);
    };
    QVERIFY(scrivi(QStringLiteral("/archivi/Ditta.mdb")));
    const QByteArray prima = LeggiFile(file);
    if (pieno) {
        fs.Riempi(100);
    } else {
        QVERIFY(fs.SolaLettura(true));
    }

    QVERIFY(!scrivi(lungo));

    QCOMPARE(LeggiFile(file), prima);
    fs.Svuota();
    QStringList rimasti = QDir(fs.Cartella()).entryList(QDir::Files | QDir::Hidden);
    rimasti.removeAll(QStringLiteral(".riempimento"));
    QCOMPARE(rimasti, QStringList{QStringLiteral("Tarvenna.inf")});
    fs.SolaLettura(false);
}

void TestScrittureFallite::copiaArchivioVecchioSuDiscoPieno() {
    AmbienteAvvio a;
    FileSystemPieno fs(4096);
    RICHIEDI_FILE_SYSTEM_PIENO(fs);
    // The default archives folder lies on the small disk.
    a.documenti = fs.Percorso(QStringLiteral("documenti"));
    qputenv("TARVENNA_DOCUMENTI", a.documenti.toUtf8());
    SistemaCartelle(a.c);
    AmbienteAvvio::CreaArchivio(a.Vecchio(), 3);
    // The copy goes in blocks of a megabyte: the old archive is a little more, and a little more
    // than a megabyte is left free, so that the first block fits and only the short last one
    // meets the full disk (the case that was reported as done).
    constexpr qint64 megabyte = 1 << 20;
    const qint64 base = QFileInfo(a.Vecchio()).size();
    {
        Archivio v(a.Vecchio());
        v.Esegui(QStringLiteral("INSERT INTO Configurazioni (Logo) VALUES (zeroblob(?))"),
                 {megabyte + 12288 - base});
    }
    const qint64 dimensione = QFileInfo(a.Vecchio()).size();
    QVERIFY2(dimensione > megabyte + 4096 && dimensione < megabyte + 32768,
             qPrintable(QString::number(dimensione)));
    const QString nuovo = a.Archivi() + QStringLiteral("/Archivio.mdb");
    AmbienteAvvio::CreaArchivio(nuovo, 0);
    const QByteArray primaNuovo = LeggiFile(nuovo);
    const QByteArray primaVecchio = LeggiFile(a.Vecchio());
    QVERIFY(ScriviRiga(a.FilePercorso(), QString()));
    fs.Riempi(megabyte + 4096);

    QVERIFY(!ControllaPercorsoArchivio(a.c, QString()));

    // The new archive is the empty one it was, the old one is still where it was, whole.
    QCOMPARE(LeggiFile(nuovo), primaNuovo);
    QCOMPARE(LeggiFile(a.Vecchio()), primaVecchio);
    QCOMPARE(QDir(a.Archivi()).entryList(QDir::Files), QStringList{QStringLiteral("Archivio.mdb")});
}

QTEST_GUILESS_MAIN(TestScrittureFallite)
#include "tst_scritture_fallite.moc"
