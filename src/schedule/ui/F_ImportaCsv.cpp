/*
 * Shows rows that were parsed beforehand and saves the valid ones only when the user asks. The
 * constructor fills the table once from importazione_, and Salva_Click passes that same object to
 * SalvaImportazioneCsv, so the table is for reading and nothing is taken back from its cells. The
 * dialog is accepted only after a successful save, which is when chiavi_ holds the new keys; a
 * failed save leaves it open for another try.
 */
#include "schedule/ui/F_ImportaCsv.h"

#include <QHeaderView>
#include <QTableWidgetItem>

#include "core/CodiciErrore.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/Dialoghi.h"
#include "ui_F_ImportaCsv.h"

F_ImportaCsv::F_ImportaCsv(Contesto& contesto, ImportazioneCsv importazione, const QString& file,
                           QWidget* parent)
    : QDialog(parent),
      ui(new Ui::F_ImportaCsv),
      c_(contesto),
      importazione_(std::move(importazione)) {
    ui->setupUi(this);
    const qsizetype valide = importazione_.Valide();
    const qsizetype errate = importazione_.righe.size() - valide;
    QString riepilogo = QStringLiteral("%1: %2 righe, %3 da salvare")
                            .arg(file)
                            .arg(importazione_.righe.size())
                            .arg(valide);
    if (errate > 0) {
        riepilogo += QStringLiteral(", %1 con errori (in rosso: non saranno salvate)").arg(errate);
    }
    ui->Riepilogo->setText(riepilogo + QLatin1Char('.'));

    // What each row will be once saved, in the grid's order of columns, not the file's.
    QStringList titoli{QStringLiteral("Riga"), QStringLiteral("Esito")};
    // Two columns of the preview's own come first, so the movement's fields start at column 2 and
    // the cells below must follow the order of ColonneCsv.
    titoli += ColonneCsv();
    QTableWidget* t = ui->RigheCsv;
    t->setColumnCount(static_cast<int>(titoli.size()));
    t->setHorizontalHeaderLabels(titoli);
    t->setRowCount(static_cast<int>(importazione_.righe.size()));
    t->verticalHeader()->setVisible(false);
    const QColor rosso(200, 0, 0);
    for (int r = 0; r < importazione_.righe.size(); ++r) {
        const RigaCsv& riga = importazione_.righe.at(r);
        const Movimento& m = riga.movimento;
        QStringList celle{QString::number(riga.linea),
                          riga.ok() ? QStringLiteral("OK") : riga.errore};
        // A valid row shows its converted values, with a zero amount left blank; a rejected one
        // shows its fields as text, since its movement may not be usable.
        if (riga.ok()) {
            celle << TestoData(m.DataScadenza) << m.Descrizione << m.CliFor << m.Riferimento
                  << m.ModalitaPagamento
                  << (m.Pagamento != 0 ? FormattaImporto(m.Pagamento) : QString())
                  << (m.Incasso != 0 ? FormattaImporto(m.Incasso) : QString()) << m.Stato
                  << (m.Chiuso ? QStringLiteral("Sì") : QStringLiteral("No"));
        } else {
            celle << riga.campi;
        }
        // A rejected row can have more or fewer fields than there are headings: the extra ones are
        // not shown and the missing ones leave empty cells.
        for (int col = 0; col < celle.size() && col < titoli.size(); ++col) {
            // Cut for display only; the save uses the full text in importazione_.
            auto* cella = new QTableWidgetItem(celle.at(col).left(300));
            if (!riga.ok()) {
                cella->setForeground(rosso);
            }
            if (col == 1 && !riga.ok()) {
                cella->setToolTip(riga.errore);
            }
            t->setItem(r, col, cella);
        }
    }
    t->resizeColumnsToContents();
    for (int col = 0; col < t->columnCount(); ++col) {
        // One long description would otherwise push the other columns out of view.
        t->setColumnWidth(col, std::min(t->columnWidth(col), 260));
    }
    ui->Salva->setEnabled(valide > 0);
    connect(ui->Salva, &QPushButton::clicked, this, [this] { Salva_Click(); });
    connect(ui->Annulla, &QPushButton::clicked, this, &QDialog::reject);
}

F_ImportaCsv::~F_ImportaCsv() {
    delete ui;
}

void F_ImportaCsv::Salva_Click() {
    const qsizetype valide = importazione_.Valide();
    const qsizetype errate = importazione_.righe.size() - valide;
    if (valide == 0) {
        return;
    }
    if (errate > 0 &&
        c_.dialoghi->Messaggio(
            QStringLiteral("%1 righe hanno errori e non saranno importate. Salvare le %2 righe "
                           "valide?")
                .arg(errate)
                .arg(valide),
            Icona::Domanda, Pulsanti::SiNo) != Risposta::Si) {
        return;
    }
    // Disabled during the save so that a second click cannot store the rows twice; only a failure
    // enables it again, as success closes the dialog.
    ui->Salva->setEnabled(false);
    const ErroreDB e = SalvaImportazioneCsv(c_, importazione_, &chiavi_);
    if (!e.ok()) {
        // Keys gathered before the failure belong to no stored movement and must not reach
        // Chiavi().
        chiavi_.clear();
        ui->Salva->setEnabled(true);
        c_.dialoghi->Messaggio(
            QStringLiteral("Nessun movimento è stato salvato. ") + MessaggioErrore(e),
            Icona::Errore);
        return;
    }
    c_.dialoghi->Messaggio(QStringLiteral("Movimenti importati: %1").arg(chiavi_.size()),
                           Icona::Informazione);
    accept();
}
