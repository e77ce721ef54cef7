/*
 * Turns month figures computed beforehand into two bar series and a balance line on shared axes,
 * all built in the constructor. Bars, line points and month labels share the index of flusso.mesi,
 * and a click on a bar sends that index to ScegliMese. There it is looked up in the dialog's own
 * copy of the figures, kept as year and month and signalled, and the dialog is accepted.
 */
#include "schedule/ui/F_FlussoCassa.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QLineSeries>
#include <QLocale>
#include <algorithm>

#include "core/DateImporti.h"
#include "core/ui/Finestre.h"
#include "ui_F_FlussoCassa.h"

namespace {
// The year keeps two digits, padded so that 2005 gives 05 and not 5; the fixed Italian locale
// makes the month names independent of the computer's language.
QString NomeMese(const MeseFlusso& m) {
    static const QLocale italiano(QLocale::Italian, QLocale::Italy);
    return italiano.monthName(m.mese, QLocale::ShortFormat) + QLatin1Char(' ') +
           QString::number(m.anno % 100).rightJustified(2, QLatin1Char('0'));
}
}  // namespace

F_FlussoCassa::F_FlussoCassa(const FlussoCassa& flusso, QWidget* parent)
    : QDialog(parent), ui(new Ui::F_FlussoCassa), flusso_(flusso) {
    ui->setupUi(this);
    auto* grafico = new QChart;
    grafico->setTitle(QStringLiteral("Incassi, pagamenti e saldo progressivo per mese"));
    grafico->legend()->setAlignment(Qt::AlignBottom);

    auto* incassi = new QBarSet(QStringLiteral("Incassi"));
    auto* pagamenti = new QBarSet(QStringLiteral("Pagamenti"));
    incassi->setColor(QColor(0x2e, 0x8b, 0x3e));
    pagamenti->setColor(QColor(0xc0, 0x30, 0x30));
    auto* saldo = new QLineSeries;
    saldo->setName(QStringLiteral("Saldo progressivo"));
    saldo->setColor(QColor(0x1f, 0x4e, 0x8c));
    saldo->setPointsVisible(true);

    QStringList mesi;
    // Both start at 0 so that the range takes in the base line of the bars: balances between 200
    // and 500 still give a minimum of 0.
    double minimo = 0;
    double massimo = 0;
    for (int i = 0; i < flusso.mesi.size(); ++i) {
        const MeseFlusso& m = flusso.mesi[i];
        mesi << NomeMese(m);
        *incassi << m.incassi;
        *pagamenti << m.pagamenti;
        // The category axis centres month i at x = i, so the balance point falls in the middle of
        // that month's bars.
        saldo->append(i, m.saldoProgressivo);
        minimo = std::min(minimo, m.saldoProgressivo);
        massimo = std::max({massimo, m.incassi, m.pagamenti, m.saldoProgressivo});
    }
    auto* barre = new QBarSeries;
    barre->append(incassi);
    barre->append(pagamenti);
    // The series enter the chart before attachAxis is called, since a series and its axis must
    // belong to the same chart; the chart then owns them.
    grafico->addSeries(barre);
    grafico->addSeries(saldo);

    auto* asseMesi = new QBarCategoryAxis;
    asseMesi->append(mesi);
    grafico->addAxis(asseMesi, Qt::AlignBottom);
    barre->attachAxis(asseMesi);
    saldo->attachAxis(asseMesi);
    // The amounts as the totals read them, with thousands points and the euro sign: a value
    // axis knows only printf's formats.
    auto* asseImporti = new QCategoryAxis;
    const QList<double> tacche = TaccheAsseImporti(minimo, massimo);
    // The distance between ticks goes to the formatter of every label; a single tick has no
    // distance, so 1 is used.
    const double passo = tacche.size() > 1 ? tacche[1] - tacche[0] : 1;
    asseImporti->setStartValue(tacche.front());
    for (double valore : tacche) {
        asseImporti->append(EtichettaAsseImporti(valore, passo), valore);
    }
    asseImporti->setRange(tacche.front(), tacche.back());
    asseImporti->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    grafico->addAxis(asseImporti, Qt::AlignLeft);
    barre->attachAxis(asseImporti);
    saldo->attachAxis(asseImporti);
    ui->Grafico->setChart(grafico);
    ui->Grafico->setRenderHint(QPainter::Antialiasing);

    const auto scelta = [this](int indice, QBarSet*) { ScegliMese(indice); };
    connect(barre, &QBarSeries::clicked, this, scelta);

    QString testo = flusso.mesi.isEmpty()
                        ? QStringLiteral("Nessun movimento nella selezione.")
                        : QStringLiteral(
                              "Fare clic sulle barre di un mese per selezionarlo nello "
                              "scadenzario.");
    if (flusso.senzaData > 0) {
        testo += flusso.senzaData == 1
                     ? QStringLiteral(" 1 movimento senza una data valida non compare nel grafico.")
                     : QStringLiteral(
                           " %1 movimenti senza una data valida non compaiono nel "
                           "grafico.")
                           .arg(flusso.senzaData);
    }
    ui->Suggerimento->setText(testo);
    connect(ui->ChiudiGrafico, &QPushButton::clicked, this, &QDialog::reject);
    CentraFinestra(this);
}

F_FlussoCassa::~F_FlussoCassa() {
    delete ui;
}

void F_FlussoCassa::ScegliMese(int indice) {
    if (indice < 0 || indice >= flusso_.mesi.size()) {
        return;
    }
    // Stored before the signal goes out, so a receiver that reads AnnoScelto already finds the new
    // month.
    annoScelto_ = flusso_.mesi[indice].anno;
    meseScelto_ = flusso_.mesi[indice].mese;
    Q_EMIT MeseScelto(annoScelto_, meseScelto_);
    accept();
}
