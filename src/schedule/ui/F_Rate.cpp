/*
 * Recomputes the whole list of instalments whenever a control changes, and saves that list as it
 * stands. Piano reads the controls, AggiornaAnteprima turns the plan into rate_ and draws it, and
 * Registra passes the same rate_ to SalvaMovimenti, so what is stored is what was previewed. While
 * the save runs, salvataggioInCorso_ blocks reject.
 */
#include "schedule/ui/F_Rate.h"

#include <QHeaderView>

#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/Dialoghi.h"
#include "core/ui/Finestre.h"
#include "ui_F_Rate.h"

namespace {
QString ImportoVisibile(double importo) {
    return importo == 0 ? QString() : FormattaImporto(importo);
}
}  // namespace

F_Rate::F_Rate(Contesto& contesto, const Movimento& movimento, QWidget* parent)
    : QDialog(parent), ui(new Ui::F_Rate), c_(contesto), movimento_(movimento) {
    ui->setupUi(this);
    ui->Movimento->setText(QStringLiteral("Movimento del %1: %2 — %3   Pagamento %4   Incasso %5")
                               .arg(TestoData(movimento.DataScadenza), movimento.Descrizione,
                                    movimento.CliFor, FormattaImporto(movimento.Pagamento),
                                    FormattaImporto(movimento.Incasso)));
    ui->AnteprimaRate->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->AnteprimaRate->verticalHeader()->setDefaultSectionSize(20);

    const auto aggiorna = [this] { AggiornaAnteprima(); };
    connect(ui->NumeroRate, &QSpinBox::valueChanged, this, aggiorna);
    connect(ui->GiorniRate, &QSpinBox::valueChanged, this, aggiorna);
    connect(ui->GiornoMese, &QSpinBox::valueChanged, this, aggiorna);
    // Passing from one option to another toggles two buttons, so the preview is computed twice;
    // the last run sees the final state.
    for (QRadioButton* opzione :
         {ui->OpzioneOgniGiorni, ui->OpzioneFineMese, ui->OpzioneGiornoFisso}) {
        connect(opzione, &QRadioButton::toggled, this, aggiorna);
    }
    connect(ui->RegistraRate, &QPushButton::clicked, this, &F_Rate::Registra);
    connect(ui->AnnullaRate, &QPushButton::clicked, this, &QDialog::reject);

    AggiornaAnteprima();
    CentraFinestra(this);
}

F_Rate::~F_Rate() {
    delete ui;
}

// Esc, the cancel button and the window's close box all arrive here, so one test covers every way
// of leaving without saving.
void F_Rate::reject() {
    if (!salvataggioInCorso_) {
        QDialog::reject();
    }
}

PianoRate F_Rate::Piano() const {
    PianoRate p;
    p.numero = ui->NumeroRate->value();
    // With neither of the first two options checked, the rule falls back to OgniGiorni. Both day
    // values are filled in whatever the rule is.
    p.regola = ui->OpzioneFineMese->isChecked()      ? RegolaRate::FineMese
               : ui->OpzioneGiornoFisso->isChecked() ? RegolaRate::GiornoDelMese
                                                     : RegolaRate::OgniGiorni;
    p.giorni = ui->GiorniRate->value();
    p.giornoDelMese = ui->GiornoMese->value();
    return p;
}

void F_Rate::AggiornaAnteprima() {
    const bool giornoFisso = ui->OpzioneGiornoFisso->isChecked();
    // The two boxes are never enabled together; the number of days stays open for the end-of-month
    // rule too.
    ui->GiorniRate->setEnabled(!giornoFisso);
    ui->GiornoMese->setEnabled(giornoFisso);

    rate_ = CalcolaRate(movimento_, Piano());
    QTableWidget* t = ui->AnteprimaRate;
    t->setRowCount(static_cast<int>(rate_.size()));
    for (int i = 0; i < rate_.size(); ++i) {
        const Movimento& m = rate_[i];
        const QStringList celle{TestoData(m.DataScadenza), m.Descrizione,
                                ImportoVisibile(m.Pagamento), ImportoVisibile(m.Incasso)};
        for (int col = 0; col < celle.size(); ++col) {
            auto* cella = new QTableWidgetItem(celle[col]);
            if (col >= 2) {
                cella->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            t->setItem(i, col, cella);
        }
    }
    // A plan that yields no instalments leaves an empty preview and nothing to save.
    ui->RegistraRate->setEnabled(!rate_.isEmpty());
}

void F_Rate::Registra() {
    if (rate_.isEmpty()) {
        return;
    }
    // Another click while a busy archive is waited for must not save the instalments twice.
    ui->RegistraRate->setEnabled(false);
    salvataggioInCorso_ = true;
    QList<qint64> chiavi;
    const ErroreDB e = SalvaMovimenti(c_, rate_, &chiavi);
    // Lowered before the outcome is examined: after a failure the user must be able to cancel the
    // dialog again.
    salvataggioInCorso_ = false;
    if (!e.ok()) {
        ui->RegistraRate->setEnabled(true);
        c_.dialoghi->Messaggio(MessaggioErrore(e), Icona::Errore);
        return;
    }
    // Copied only on success, so Chiavi() stays empty after a failed attempt.
    chiavi_ = chiavi;
    accept();
}
