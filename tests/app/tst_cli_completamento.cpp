// The bash completion of tarvenna-cli, run by bash on the built program: the values of --ordina
// from the program's help, the printers of a CUPS scheduler of the test's own for --stampante.
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <memory>

#include "support/CupsDiProva.h"
#include "support/Strumenti.h"

namespace {
// What the completion offers for the command line `parole`, the last one being completed.
QStringList Completa(const QStringList& parole) {
    QProcess bash;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // The program's folder comes first on PATH, so that `tarvenna-cli` called by name is the built
    // program and not one installed on the machine.
    ambiente.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(TARVENNA_CLI)).path() +
                                                QLatin1Char(':') + ambiente.value("PATH"));
    bash.setProcessEnvironment(ambiente);
    // After -c and the script, bash takes `_` as $0, the completion file as $1 and the words as
    // ${@:2}. For tarvenna-cli, stampa, --stamp, COMP_WORDS has three items and COMP_CWORD is 3 -
    // 1 = 2, the word being completed. An interactive bash sets both variables when Tab is
    // pressed; here they must be set before the function is called, and its answer is read from
    // COMPREPLY.
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("-c"),
                           QStringLiteral("source \"$1\"; COMP_WORDS=(\"${@:2}\"); "
                                          "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); "
                                          "_tarvenna_cli; printf '%s\\n' \"${COMPREPLY[@]}\""),
                           QStringLiteral("_"),
                           QStringLiteral(TARVENNA_SORGENTI
                                          "/resources/linux/tarvenna-cli.bash-completion")} +
                   parole);
    // A bash that cannot start yields an empty list, which fails the comparison in valori, as
    // every row expects at least one offer.
    bash.waitForFinished(60000);
    // With nothing in COMPREPLY printf still prints one empty line; SkipEmptyParts drops it, so no
    // offer gives an empty list.
    QStringList offerti = QString::fromUtf8(bash.readAllStandardOutput())
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The order of the offers does not matter, but the expected lists in valori_data must be
    // written sorted.
    offerti.sort();
    return offerti;
}
}  // namespace

class TestCliCompletamento : public QObject {
    Q_OBJECT
    std::unique_ptr<CupsDiProva> cups;
    // The reason CUPS cannot be used here, shown by the cases that are skipped for it; empty when
    // the scheduler is to be started.
    QString senzaCups;

  private Q_SLOTS:
    // Without CUPS this returns quietly: a skip or a failure in initTestCase would take along the
    // cases that need no printer.
    void initTestCase() {
        senzaCups = CupsDiProva::MotivoPerSaltare();
        if (!senzaCups.isEmpty()) {
            return;
        }
        cups = std::make_unique<CupsDiProva>();
        const QString errore = cups->Avvia();
        QVERIFY2(errore.isEmpty(), qPrintable(errore));
        // A second printer beside the scheduler's own.
        QCOMPARE(
            QProcess::execute(QStringLiteral("lpadmin"), {"-p", "TarvennaMagazzino", "-E", "-v",
                                                          "socket://127.0.0.1:9", "-m", "raw"}),
            0);
    }

    void valori_data() {
        QTest::addColumn<QStringList>("parole");
        QTest::addColumn<QStringList>("offerti");
        QTest::addColumn<bool>("stampanti");  // needs the test's printers
        // The empty last word is Tab pressed after a space: every value is offered.
        QTest::newRow("ordina, tutti")
            << QStringList{"tarvenna-cli", "elenca", "a.mdb", "--ordina", ""}
            << QStringList{"data", "inserimento"} << false;
        QTest::newRow("ordina, iniziato")
            << QStringList{"tarvenna-cli", "stampa", "a.mdb", "--ordina", "in"}
            << QStringList{"inserimento"} << false;
        QTest::newRow("stampante, tutte")
            << QStringList{"tarvenna-cli", "stampa", "a.mdb", "--stampante", ""}
            << QStringList{"TarvennaMagazzino", "TarvennaProva"} << true;
        // The final P is needed to tell the printers apart, since both names begin with Tarvenna.
        QTest::newRow("stampante, iniziata")
            << QStringList{"tarvenna-cli", "stampa", "a.mdb", "--stampante", "TarvennaP"}
            << QStringList{"TarvennaProva"} << true;
        // The options as before.
        QTest::newRow("opzione") << QStringList{"tarvenna-cli", "stampa", "--stamp"}
                                 << QStringList{"--stampante"} << false;
        // The configuration's fields, whole and in their own case; no placeholder.
        QTest::newRow("campo della configurazione")
            << QStringList{"tarvenna-cli", "configurazione", "a.mdb", "--prn"}
            << QStringList{"--prnDocs", "--prnDocsPDF"} << false;
        // The help's placeholder --CAMPO begins with --C too, so this row would show it if it were
        // offered.
        QTest::newRow("campi con la maiuscola")
            << QStringList{"tarvenna-cli", "configurazione", "a.mdb", "--C"}
            << QStringList{"--Cap", "--CodiceFiscale", "--Comune"} << false;
    }
    void valori() {
        QFETCH(QStringList, parole);
        QFETCH(QStringList, offerti);
        QFETCH(bool, stampanti);
        // Skipped row by row, so that the other rows still run without CUPS.
        if (stampanti && !senzaCups.isEmpty()) {
            QSKIP(qPrintable(senzaCups));
        }
        QCOMPARE(Completa(parole), offerti);
    }

    // The printers as the command line lists them, one a line.
    void elencoStampanti() {
        if (!senzaCups.isEmpty()) {
            QSKIP(qPrintable(senzaCups));
        }
        const EsitoCli e = EseguiCli({QStringLiteral("stampanti")});
        QCOMPARE(e.codice, 0);
        QStringList nomi = e.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        nomi.sort();
        // The inner parentheses keep the macro from taking the comma between the names as the end
        // of an argument.
        QCOMPARE(nomi, (QStringList{"TarvennaMagazzino", "TarvennaProva"}));
        QCOMPARE(EseguiCli({QStringLiteral("stampanti"), QStringLiteral("troppo")}).codice, 2);
    }
};

QTEST_MAIN(TestCliCompletamento)
#include "tst_cli_completamento.moc"
