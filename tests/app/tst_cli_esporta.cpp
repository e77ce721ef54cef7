/*
 * Exports a small archive with the command line program and reads the workbook back to compare its
 * rows with the selection asked for. init() builds the same four movements before every test row
 * and removes the day's workbook, because the output folder is shared by the whole class. A test
 * can therefore take a workbook it finds as its own, and the error tests can require that there is
 * none.
 */
#include <QDate>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "output/EsportazioneExcel.h"
#include "support/ArchivioTemporaneo.h"
#include "support/CartellaDiLavoro.h"
#include "support/Strumenti.h"

// tarvenna-cli esporta: the selection of elenca, written to the day's workbook.
class TestCliEsporta : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchivioTemporaneo> arch;
    QTemporaryDir uscita;

    // The name is computed by the same function for the current date, so the tests expect the file
    // where the program should have written it.
    QString File() const {
        return QDir(uscita.path()).filePath(NomeFileEsportazione(QDate::currentDate()));
    }
    // Column B of the rows written, top to bottom.
    QStringList Descrizioni() const {
        const FoglioLetto f = LeggiFoglio(File());
        QStringList r;
        // Reading starts at row 2, below the first row, so a sheet with no movements gives an
        // empty list.
        for (int riga = 2; riga <= f.ultimaRiga; ++riga) {
            r << f.Testo(QStringLiteral("B%1").arg(riga));
        }
        return r;
    }

  private Q_SLOTS:
    void init() {
        arch = std::make_unique<ArchivioTemporaneo>();
        // The insertion order differs from the date order on purpose, so the two sort orders give
        // different results.
        arch->AggiungiMovimento("2024-03-05", "marzo", "Rossi Srl", 0, 150);
        arch->AggiungiMovimento("2024-01-10", "gennaio", "Bianchi Snc", 20, 0);
        arch->AggiungiMovimento("2024-07-20", "luglio", "Rossi Srl", 10, 0);
        // The final 1 marks the movement as closed, which keeps it out of the default selection.
        arch->AggiungiMovimento("2023-02-01", "chiusa", "Rossi Srl", 5, 0, {}, 1);
        QFile::remove(File());
    }
    void cleanup() { arch.reset(); }

    void righeDellaSelezione_data() {
        QTest::addColumn<QStringList>("opzioni");
        QTest::addColumn<QStringList>("righe");
        // Newest insertion first: marzo, gennaio, luglio were added in that order and come out
        // reversed.
        QTest::newRow("predefinito: aperti, ultimi inseriti")
            << QStringList{} << QStringList{"luglio", "gennaio", "marzo"};
        // Latest date first: 20 July, 5 March, 10 January.
        QTest::newRow("per data") << QStringList{"--ordina", "data"}
                                  << QStringList{"luglio", "marzo", "gennaio"};
        // The name is matched without regard to case. The closed movement belongs to the same
        // customer and is still left out.
        QTest::newRow("cliente") << QStringList{"--clifor", "rossi srl", "--ordina", "data"}
                                 << QStringList{"luglio", "marzo"};
        QTest::newRow("solo incassi") << QStringList{"--solo-incassi"} << QStringList{"marzo"};
        QTest::newRow("chiusi") << QStringList{"--chiusi"} << QStringList{"chiusa"};
        // A selection with no rows is not an error: the program ends with 0 and still writes the
        // workbook.
        QTest::newRow("nessuno") << QStringList{"--anno", "1999"} << QStringList{};
    }
    void righeDellaSelezione() {
        QFETCH(QStringList, opzioni);
        QFETCH(QStringList, righe);
        const EsitoCli e =
            EseguiCli(QStringList{"esporta", arch->Percorso(), uscita.path()} + opzioni);
        QVERIFY2(e.codice == 0, qPrintable(e.err));
        // The path of the workbook is the only output, written with the separators of the
        // platform.
        QCOMPARE(e.out.trimmed(), QDir::toNativeSeparators(File()));
        QCOMPARE(Descrizioni(), righe);
    }

    void erroriDUso_data() {
        QTest::addColumn<QStringList>("argomenti");
        QTest::newRow("manca la cartella") << QStringList{"esporta", "ARCHIVIO"};
        QTest::newRow("opzione sconosciuta") << QStringList{"esporta", "ARCHIVIO", "C", "--x"};
        QTest::newRow("ordine sconosciuto")
            << QStringList{"esporta", "ARCHIVIO", "C", "--ordina", "nome"};
    }
    void erroriDUso() {
        QFETCH(QStringList, argomenti);
        // The data function runs before init(), when there is no archive yet, so the table holds a
        // placeholder that is replaced here by the real path.
        argomenti.replaceInStrings(QStringLiteral("ARCHIVIO"), arch->Percorso());
        const EsitoCli e = EseguiCli(argomenti);
        QCOMPARE(e.codice, 2);
        QVERIFY(e.err.contains(QStringLiteral("uso: tarvenna-cli esporta")));
        QVERIFY(!QFile::exists(File()));
    }

    void fallimentiDetti() {
        // No template beside the program.
        QTemporaryDir programma;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An empty folder stands in for the program's own, so the template cannot be found there.
        env.insert(QStringLiteral("TARVENNA_CARTELLA_PROGRAMMA"), programma.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVENNA_CLI), {"esporta", arch->Percorso(), uscita.path()});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("repxls")));
        // The failure must leave nothing in the output folder, not even a partial workbook.
        QVERIFY(QDir(uscita.path()).isEmpty());

        // No such folder.
        const EsitoCli e =
            EseguiCli({"esporta", arch->Percorso(), uscita.path() + QStringLiteral("/manca")});
        // A missing destination folder is an error at run time, so 1 and not 2, and the folder is
        // not created.
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.err.contains(QStringLiteral("non esiste")), qPrintable(e.err));
    }
};

QTEST_GUILESS_MAIN(TestCliEsporta)
#include "tst_cli_esporta.moc"
