/*
 * Runs the structure check and turns its progress texts into a numbered list. CreaDB_Click gives
 * CreaDB a callback that puts each text in the `riga` box; the box's textChanged signal then
 * reaches RigaCambiata, which adds the row. The signal fires only on a change, so the same text
 * twice running gives one row.
 */
#include "archive/ui/F_CreazioneDB.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

#include "core/Contesto.h"
#include "core/OperazioneInCorso.h"
#include "core/ui/Finestre.h"
#include "ui_F_CreazioneDB.h"

F_CreazioneDB::F_CreazioneDB(Contesto& contesto, QWidget* parent)
    : QWidget(parent), ui(new Ui::F_CreazioneDB), c_(contesto) {
    ui->setupUi(this);
    ui->CreaDB->setVisible(false);
    ui->Help->horizontalHeader()->setVisible(false);
    ui->Help->verticalHeader()->setVisible(false);
    ui->Help->setColumnWidth(0, ui->riga->width());
    CentraFinestra(this);
    connect(ui->riga, &QLineEdit::textChanged, this, &F_CreazioneDB::RigaCambiata);
    connect(ui->CreaDB, &QPushButton::clicked, this, [this] { CreaDB_Click(); });
}

F_CreazioneDB::~F_CreazioneDB() {
    delete ui;
}

EsitoControllo F_CreazioneDB::CreaDB_Click() {
    // Events are processed at every step, under the window that asked for the check.
    const OperazioneInCorso operazione(c_);
    const EsitoControllo esito = CreaDB(
        c_,
        [this](const QString& testo) {
            ui->riga->setText(testo);
            if (c_.ElaboraEventi) {
                c_.ElaboraEventi();
            }
        },
        true);
    const int righe = ui->Help->rowCount();
    // Leaves the last nine rows in view: with 20 rows, row 11 goes to the top.
    if (righe > 9) {
        ui->Help->scrollToItem(ui->Help->item(righe - 9, 0), QAbstractItemView::PositionAtTop);
    }
    return esito;
}

void F_CreazioneDB::RigaCambiata(const QString& testo) {
    if (testo == ComandoEseguito) {
        return;
    }
    ++passi_;
    // Capped at the row count because QTableWidget ignores an insert beyond it.
    const int riga = std::min(passi_ - 1, ui->Help->rowCount());
    ui->Help->insertRow(riga);
    ui->Help->setItem(riga, 0,
                      new QTableWidgetItem(QStringLiteral("n.%1 %2").arg(passi_).arg(testo)));
    const int righe = ui->Help->rowCount();
    if (righe > 15) {
        ui->Help->scrollToItem(ui->Help->item(righe - 15, 0), QAbstractItemView::PositionAtTop);
    }
}
