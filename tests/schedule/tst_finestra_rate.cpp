/*
 * Checks the instalment window and the cash-flow chart through their real widgets, found by object
 * name, and through the rows left in a temporary archive. Each instalment test starts from the
 * same invoice of 100,00 due on 15/01/2024, so the expected dates and amounts can be worked out by
 * hand. The plan is first only previewed, then confirmed, then refused, with the tables counted to
 * show what was written. The chart tests need no archive: they hand over ready-made months and
 * read the series back.
 */
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "schedule/ui/F_FlussoCassa.h"
#include "schedule/ui/F_Rate.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

namespace {
Movimento Fattura() {
    Movimento m;
    m.DataScadenza = QDate(2024, 1, 15);
    m.Descrizione = QStringLiteral("Fattura 3");
    m.CliFor = QStringLiteral("Verdi Spa");
    m.Incasso = 100;
    return m;
}

// Reads one column as displayed, top to bottom, so a check covers the number of rows, their order
// and their formatting together. Every cell in the column must hold an item, since its text is
// read without a null check.
QStringList Colonna(const QTableWidget* t, int col) {
    QStringList valori;
    for (int r = 0; r < t->rowCount(); ++r) {
        valori << t->item(r, col)->text();
    }
    return valori;
}
}  // namespace

// The instalment window and the cash-flow chart, built on temporary archives and driven as a
// user drives them.
class TestFinestraRate : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void anteprimaSegueIlPiano() {
        ArchivioTemporaneo arch;
        F_Rate f(arch.c, Fattura());
        auto* anteprima = Controllo<QTableWidget>(&f, "AnteprimaRate");
        // Thirty-day steps from 15/01/2024 give 14/02, 15/03 and 14/04, because February 2024 has
        // 29 days.
        QCOMPARE(Colonna(anteprima, 0), (QStringList{"14/02/2024", "15/03/2024", "14/04/2024"}));
        // 100 / 3 rounds to 33,33; three of those make 99,99, so the last instalment carries the
        // missing cent.
        QCOMPARE(Colonna(anteprima, 3), (QStringList{"33,33", "33,33", "33,34"}));
        QCOMPARE(Colonna(anteprima, 1).front(), QStringLiteral("Fattura 3 rata 1/3"));

        QTest::mouseClick(Controllo<QRadioButton>(&f, "OpzioneFineMese"), Qt::LeftButton);
        QCOMPARE(Colonna(anteprima, 0), (QStringList{"29/02/2024", "31/03/2024", "30/04/2024"}));

        auto* numero = Controllo<QSpinBox>(&f, "NumeroRate");
        // With the old number selected, the typed 4 replaces it instead of being added to its
        // digits.
        numero->selectAll();
        QTest::keyClicks(numero, "4");
        QCOMPARE(anteprima->rowCount(), 4);
        QCOMPARE(Colonna(anteprima, 3), (QStringList{"25,00", "25,00", "25,00", "25,00"}));

        QTest::mouseClick(Controllo<QRadioButton>(&f, "OpzioneGiornoFisso"), Qt::LeftButton);
        // The fixed day and the interval in days exclude each other: choosing one rule disables
        // the other rule's box.
        QVERIFY(Controllo<QSpinBox>(&f, "GiornoMese")->isEnabled());
        QVERIFY(!Controllo<QSpinBox>(&f, "GiorniRate")->isEnabled());
        QCOMPARE(Colonna(anteprima, 0).front(), QStringLiteral("10/02/2024"));
        // Nothing is written before the user confirms.
        QCOMPARE(arch.Valore("SELECT count(*) FROM TabellaMovimenti").toInt(), 0);
    }

    void registraTutteLeRate() {
        ArchivioTemporaneo arch;
        F_Rate f(arch.c, Fattura());
        QTest::mouseClick(Controllo<QPushButton>(&f, "RegistraRate"), Qt::LeftButton);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(f.Chiavi().size(), 3);
        // Sorting by Indice gives the order of insertion, which must be that of the instalments.
        QCOMPARE(arch.Righe("SELECT Descrizione, Incasso FROM TabellaMovimenti ORDER BY Indice"),
                 (QList<QVariantList>{{"Fattura 3 rata 1/3", 33.33},
                                      {"Fattura 3 rata 2/3", 33.33},
                                      {"Fattura 3 rata 3/3", 33.34}}));
        QCOMPARE(arch.Valore("SELECT RagioneSociale FROM TabellaCliFor").toString(),
                 QStringLiteral("Verdi Spa"));
    }

    void rifiutoLasciaApertaLaFinestra() {
        ArchivioTemporaneo arch;
        Movimento m = Fattura();
        m.Descrizione = QString(245, QLatin1Char('d'));  // " rata 1/3" takes it past 250
        F_Rate f(arch.c, m);
        QTest::mouseClick(Controllo<QPushButton>(&f, "RegistraRate"), Qt::LeftButton);
        // One error message, a window still open and a button still enabled let the user correct
        // the text and try again. Both tables stay empty, so the refusal leaves no customer behind
        // either.
        QVERIFY(f.result() != int(QDialog::Accepted));
        QCOMPARE(arch.dialoghi.chiesti.size(), 1);
        QCOMPARE(arch.dialoghi.chiesti.front().icona, Icona::Errore);
        QVERIFY(Controllo<QPushButton>(&f, "RegistraRate")->isEnabled());
        QCOMPARE(arch.Valore("SELECT count(*) FROM TabellaMovimenti").toInt(), 0);
        QCOMPARE(arch.Valore("SELECT count(*) FROM TabellaCliFor").toInt(), 0);
    }

    void graficoMesiEClic() {
        FlussoCassa flusso;
        // The last figure is the running balance: 70 + 0 - 0 stays 70, then 70 + 10 - 200 gives
        // -120.
        flusso.mesi = {{2024, 11, 100, 30, 70}, {2024, 12, 0, 0, 70}, {2025, 1, 10, 200, -120}};
        F_FlussoCassa f(flusso);
        auto* vista = Controllo<QChartView>(&f, "Grafico");
        const auto serie = vista->chart()->series();
        QCOMPARE(serie.size(), 2);
        auto* barre = qobject_cast<QBarSeries*>(serie[0]);
        QVERIFY(barre != nullptr);
        QCOMPARE(barre->barSets().size(), 2);
        // The first bar set holds the money coming in and the second the money going out, both
        // indexed by month.
        QCOMPARE(barre->barSets()[0]->at(0), 100.0);
        QCOMPARE(barre->barSets()[1]->at(2), 200.0);
        auto* linea = qobject_cast<QLineSeries*>(serie[1]);
        QVERIFY(linea != nullptr);
        QCOMPARE(linea->at(2).y(), -120.0);

        QSignalSpy scelto(&f, &F_FlussoCassa::MeseScelto);
        // Emitting the chart's own signal stands in for a click on a bar, with no need to work out
        // where it is drawn. Index 1 is the second month, December 2024.
        Q_EMIT barre->clicked(1, barre->barSets()[0]);
        QCOMPARE(scelto.size(), 1);
        QCOMPARE(scelto.front(), (QVariantList{2024, 12}));
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }

    void graficoVuoto() {
        F_FlussoCassa f(FlussoCassa{});
        QVERIFY(Controllo<QLabel>(&f, "Suggerimento")->text().contains("Nessun movimento"));
        // With no months, even index 0 is out of range; the call must leave the chosen year at 0.
        f.ScegliMese(0);  // nothing to choose
        QCOMPARE(f.AnnoScelto(), 0);
    }
};

QTEST_MAIN(TestFinestraRate)
#include "tst_finestra_rate.moc"
