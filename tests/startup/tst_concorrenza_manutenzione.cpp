// Backup, compaction and restore run as separate processes while eight other processes write to
// the same archive without pause: nothing committed is lost, nothing half-written is left, and
// every process that said it saved a movement is right.
#include <QDir>
#include <QFile>
#include <QTest>

#include "startup/AmbienteAvvio.h"
#include "startup/Backup.h"
#include "startup/Scrittori.h"

class TestConcorrenzaManutenzione : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void mentreAltriScrivono_data();
    void mentreAltriScrivono();
    void ripristiniRipetutiMentreAltriScrivono();

  private:
    QTemporaryDir programma_;
};

void TestConcorrenzaManutenzione::initTestCase() {
    // Where the restore puts its safety copy.
    qputenv("TARVENNA_CARTELLA_PROGRAMMA", QFile::encodeName(programma_.path()));
}

void TestConcorrenzaManutenzione::mentreAltriScrivono_data() {
    QTest::addColumn<QString>("comando");
    QTest::newRow("backup") << "backup";
    QTest::newRow("compattazione") << "compatta";
    QTest::newRow("ripristino") << "ripristina";
}

void TestConcorrenzaManutenzione::mentreAltriScrivono() {
    QFETCH(QString, comando);
    QTemporaryDir dir;
    const QString archivio = dir.filePath(QStringLiteral("Archivio.mdb"));
    AmbienteAvvio::CreaArchivio(archivio);
    // Enough for each operation to take a while, so that writers meet it half-way.
    AmbienteAvvio::AggiungiMovimenti(archivio, 40000, QStringLiteral("Iniziale"));
    const QSet<QString> iniziali = DescrizioniIn(archivio);
    const QString cartella = dir.filePath(QStringLiteral("backup"));
    // The restore's backup: the archive as it was before anyone wrote.
    const QString salvato = dir.filePath(QStringLiteral("010125-Archivio.mdb"));
    QVERIFY(QFile::copy(archivio, salvato));

    Scrittori scrittori(archivio, 8);
    scrittori.Avvia();
    // Some saves before the operation and some after it, counted rather than timed: under a
    // loaded machine or wine a fixed wait may see too few.
    QVERIFY(scrittori.AttendiRiusciti(10));

    QProcess operazione;
    if (comando == QLatin1String("backup")) {
        operazione.setArguments({comando, archivio, cartella});
    } else if (comando == QLatin1String("compatta")) {
        operazione.setArguments({comando, archivio});
    } else {
        operazione.setArguments(
            {comando, archivio, salvato, QStringLiteral("--conferma"), QStringLiteral("SI")});
    }
    qint64 inizio = 0;
    qint64 fine = 0;
    const int esito = scrittori.EseguiIntanto(operazione, &inizio, &fine);
    QVERIFY2(esito == 0, operazione.readAllStandardError().constData());
    QVERIFY(scrittori.AttendiRiusciti(scrittori.Riusciti() + 10));
    scrittori.Ferma();

    const QList<Scrittori::Inserimento>& fatti = scrittori.Inserimenti();
    qInfo("%s in %lld ms; inserts: %d saved, %d reported failed", qPrintable(comando),
          fine - inizio, scrittori.Riusciti(),
          static_cast<int>(fatti.size()) - scrittori.Riusciti());
    // Writers really met the operation: some ran while it ran.
    int incrociati = 0;
    for (const Scrittori::Inserimento& i : fatti) {
        incrociati += i.riuscito && i.inizio < fine && i.fine > inizio ? 1 : 0;
    }
    QVERIFY(incrociati > 0);
    QCOMPARE(IntegritaDi(archivio), QStringLiteral("ok"));
    const QSet<QString> presenti = DescrizioniIn(archivio);

    for (const Scrittori::Inserimento& i : fatti) {
        QVERIFY2(!i.ucciso && i.fine >= 0, qPrintable(i.uscita));
        // A write reported as failed left nothing behind.
        if (!i.riuscito) {
            QVERIFY2(!presenti.contains(i.descrizione), qPrintable(i.descrizione));
        }
    }
    QSet<QString> tentati;
    for (const Scrittori::Inserimento& i : fatti) {
        tentati.insert(i.descrizione);
    }

    if (comando == QLatin1String("ripristina")) {
        // After the restore the archive is the backup plus what was written after it.
        for (const Scrittori::Inserimento& i : fatti) {
            if (i.riuscito && i.inizio > fine) {
                QVERIFY2(presenti.contains(i.descrizione), qPrintable(i.descrizione));
            }
        }
        for (const QString& d : presenti) {
            QVERIFY2(iniziali.contains(d) || tentati.contains(d), qPrintable(d));
        }
        QVERIFY(presenti.contains(*iniziali.begin()));
        const QString copia = programma_.filePath(QStringLiteral("copia.mdb"));
        QCOMPARE(IntegritaDi(copia), QStringLiteral("ok"));
        QFile::remove(copia);
        return;
    }

    // Backup and compaction: every movement reported saved is in the archive.
    for (const Scrittori::Inserimento& i : fatti) {
        if (i.riuscito) {
            QVERIFY2(presenti.contains(i.descrizione), qPrintable(i.descrizione));
        }
    }
    QCOMPARE(presenti.size(), iniziali.size() + scrittori.Riusciti());
    if (comando == QLatin1String("backup")) {
        const QString file = cartella + QLatin1Char('/') +
                             NomeFileBackup(QStringLiteral("Archivio.mdb"), QDate::currentDate());
        QCOMPARE(QDir(cartella).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(file).fileName()});
        QCOMPARE(IntegritaDi(file), QStringLiteral("ok"));
        // A snapshot: what was saved before it began is there, and nothing that was never written.
        const QSet<QString> nelBackup = DescrizioniIn(file);
        for (const Scrittori::Inserimento& i : fatti) {
            if (i.riuscito && i.fine < inizio) {
                QVERIFY2(nelBackup.contains(i.descrizione), qPrintable(i.descrizione));
            }
        }
        for (const QString& d : nelBackup) {
            QVERIFY2(presenti.contains(d), qPrintable(d));
        }
    }
}

// Restore after restore while other copies write without pause: every movement a writer was
// told saved is either in the safety copy a restore made of the archive before writing over it,
// or in the archive after it. None falls between a safety copy and its restore.
void TestConcorrenzaManutenzione::ripristiniRipetutiMentreAltriScrivono() {
    const QDir programma(programma_.path());
    const QStringList copie{QStringLiteral("copia*.mdb")};
    for (const QString& vecchia : programma.entryList(copie, QDir::Files)) {
        QFile::remove(programma.filePath(vecchia));
    }
    QTemporaryDir dir;
    const QString archivio = dir.filePath(QStringLiteral("Archivio.mdb"));
    AmbienteAvvio::CreaArchivio(archivio);
    AmbienteAvvio::AggiungiMovimenti(archivio, 20000, QStringLiteral("Iniziale"));
    const QString salvato = dir.filePath(QStringLiteral("010125-Archivio.mdb"));
    QVERIFY(QFile::copy(archivio, salvato));

    constexpr int ripristini = 6;
    Scrittori scrittori(archivio, 12);
    scrittori.Avvia();
    QVERIFY(scrittori.AttendiRiusciti(10));
    int incrociati = 0;
    for (int n = 0; n < ripristini; ++n) {
        QProcess operazione;
        operazione.setArguments({QStringLiteral("ripristina"), archivio, salvato,
                                 QStringLiteral("--conferma"), QStringLiteral("SI")});
        qint64 inizio = 0;
        qint64 fine = 0;
        const int esito = scrittori.EseguiIntanto(operazione, &inizio, &fine);
        QVERIFY2(esito == 0, operazione.readAllStandardError().constData());
        for (const Scrittori::Inserimento& i : scrittori.Inserimenti()) {
            incrociati += i.riuscito && i.inizio < fine && i.fine > inizio ? 1 : 0;
        }
        scrittori.Attendi(150);
    }
    QVERIFY(scrittori.AttendiRiusciti(scrittori.Riusciti() + 10));
    scrittori.Ferma();
    QVERIFY(incrociati > 0);

    // Each restore left a safety copy of its own, none in the place of another.
    const QStringList fatte = programma.entryList(copie, QDir::Files);
    QCOMPARE(fatte.size(), ripristini);
    QSet<QString> salvati = DescrizioniIn(archivio);
    QCOMPARE(IntegritaDi(archivio), QStringLiteral("ok"));
    for (const QString& copia : fatte) {
        QCOMPARE(IntegritaDi(programma.filePath(copia)), QStringLiteral("ok"));
        salvati.unite(DescrizioniIn(programma.filePath(copia)));
    }
    int persi = 0;
    int riusciti = 0;
    for (const Scrittori::Inserimento& i : scrittori.Inserimenti()) {
        QVERIFY2(!i.ucciso && i.fine >= 0, qPrintable(i.uscita));
        if (i.riuscito) {
            ++riusciti;
            persi += salvati.contains(i.descrizione) ? 0 : 1;
        } else {
            // A save reported as failed is nowhere.
            QVERIFY2(!salvati.contains(i.descrizione), qPrintable(i.descrizione));
        }
    }
    qInfo("%d restores; %d saves acknowledged, %d of them in no file", ripristini, riusciti, persi);
    QCOMPARE(persi, 0);
    for (const QString& copia : fatte) {
        QFile::remove(programma.filePath(copia));
    }
}

QTEST_GUILESS_MAIN(TestConcorrenzaManutenzione)
#include "tst_concorrenza_manutenzione.moc"
