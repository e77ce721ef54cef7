/*
 * Builds an import plan from the chosen files, previews it and, once confirmed, writes it. The
 * chosen paths accumulate, and each addition rebuilds the plan from the whole list; the table, the
 * totals and the state of the import button are then redrawn from that plan. The import runs on
 * the same plan the user has just seen, so a change to the plan must be followed by a redraw. The
 * window closes after the import, leaving its outcome in members for the caller to read.
 */
#include "invoice/ui/F_ImportaFatture.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardPaths>

#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/Dialoghi.h"
#include "core/OperazioneInCorso.h"
#include "core/ui/Finestre.h"
#include "ui_F_ImportaFatture.h"

namespace {
using Stato = FileFattureDaImportare::Stato;

// The order is shared by the header labels, the cell lists passed to riga in Mostra and the width
// limits there; a new column has to be added in all of them. NumeroColonne stays last, so that its
// value is the number of columns.
enum Colonna { File, Documento, Scadenza, Lato, CliFor, Modalita, Importo, Note, NumeroColonne };

// Amounts travel as whole cents and become a decimal just for display: 12345 is formatted from
// 123.45.
QString Euro(qint64 centesimi) {
    return FormattaImporto(static_cast<double>(centesimi) / 100.0);
}

// Grey marks what will be skipped, red a refused file.
const QColor grigio(110, 110, 110);
const QColor rosso(176, 0, 0);
}  // namespace

F_ImportaFatture::F_ImportaFatture(Contesto& contesto, QWidget* parent)
    : QDialog(parent), ui(new Ui::F_ImportaFatture), c_(contesto) {
    ui->setupUi(this);
    ui->Anteprima->setColumnCount(NumeroColonne);
    ui->Anteprima->setHorizontalHeaderLabels(
        {QStringLiteral("File"), QStringLiteral("Documento"), QStringLiteral("Scadenza"),
         QStringLiteral("Tipo"), QStringLiteral("Cliente/Fornitore"), QStringLiteral("Modalità"),
         QStringLiteral("Importo"), QStringLiteral("Note")});
    ui->Anteprima->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui->AvvisoConfigurazione->hide();
    connect(ui->AggiungiFile, &QPushButton::clicked, this, [this] { ScegliFile(); });
    connect(ui->Importa, &QPushButton::clicked, this, [this] { Importa_Click(); });
    connect(ui->Annulla, &QPushButton::clicked, this, &QDialog::reject);
    // Drawn once with no files, so that the window opens with the hint to add some.
    Mostra();
    CentraFinestra(this);
}

F_ImportaFatture::~F_ImportaFatture() {
    delete ui;
}

// The starting folder is worked out at the first call: Documents if it exists, otherwise the home
// folder. The result is a reference to the static value, so assigning to the call, as ScegliFile
// does, changes it for later callers.
QString& F_ImportaFatture::UltimaCartella() {
    static QString cartella = [] {
        const QString documenti =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QDir(documenti).exists() ? documenti : QDir::homePath();
    }();
    return cartella;
}

bool F_ImportaFatture::ScegliFile() {
    const QStringList scelti = c_.dialoghi->ScegliFileMultipli(
        QStringLiteral("Scegli le fatture elettroniche da importare"), UltimaCartella(),
        QStringLiteral("Fatture elettroniche (*.xml *.p7m *.zip *.XML *.P7M *.ZIP);;"
                       "Tutti i file (*)"));
    if (scelti.isEmpty()) {
        return false;
    }
    // The picked files share the dialog's folder, so the first one is enough to remember it.
    UltimaCartella() = QFileInfo(scelti.front()).absolutePath();
    AggiungiFile(scelti);
    return true;
}

// Paths are compared as text, so picking a file again adds no second entry. The plan is still
// prepared again from the full list.
void F_ImportaFatture::AggiungiFile(const QStringList& percorsi) {
    for (const QString& p : percorsi) {
        if (!percorsi_.contains(p)) {
            percorsi_ << p;
        }
    }
    ErroreDB e;
    {
        // The inner block ends the running operation and the hourglass before a message can wait
        // for the user.
        const OperazioneInCorso operazione(c_);
        Clessidra(true);
        e = PreparaImportazione(c_, percorsi_, piano_);
        Clessidra(false);
    }
    if (!e.ok()) {
        c_.dialoghi->Messaggio(MessaggioErrore(e), Icona::Errore);
    }
    // The preview is redrawn after an error too, so that it matches whatever the plan now holds.
    Mostra();
}

void F_ImportaFatture::Mostra() {
    QTableWidget* t = ui->Anteprima;
    t->setRowCount(0);
    // Appends a row whose cells follow the order of Colonna. A default QColor is invalid, which
    // leaves ordinary rows in the table's own text colour.
    auto riga = [&](const QStringList& celle, const QColor& colore = {}) {
        const int r = t->rowCount();
        t->insertRow(r);
        for (int i = 0; i < celle.size(); ++i) {
            auto* cella = new QTableWidgetItem(celle.at(i));
            cella->setToolTip(celle.at(i));
            if (colore.isValid()) {
                cella->setForeground(colore);
            }
            if (i == Importo) {
                cella->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            t->setItem(r, i, cella);
        }
    };
    // Kept in whole cents, so the sums carry no rounding.
    qint64 incassi = 0, pagamenti = 0;
    for (const FileFattureDaImportare& f : piano_.file) {
        const QString nome = f.documento.nome;
        if (f.stato == Stato::Rifiutato) {
            riga({nome, {}, {}, {}, {}, {}, {}, QStringLiteral("Rifiutato: ") + f.motivo}, rosso);
            continue;
        }
        if (f.stato == Stato::NonFattura) {
            riga({nome, {}, {}, {}, {}, {}, {}, QStringLiteral("Saltato: ") + f.motivo}, grigio);
            continue;
        }
        // One file can hold several invoices and one invoice several movements, so the file name
        // repeats on each row. A duplicate takes a single row with the invoice's total and stays
        // out of the sums below.
        for (const VoceFattura& v : f.voci) {
            const QString documento = DescrizioneFattura(v.dati);
            if (v.duplicato) {
                riga({nome,
                      documento,
                      {},
                      NomeLato(v.incasso),
                      v.cliFor,
                      {},
                      Euro(v.dati.Totale()),
                      QStringLiteral("Già importata: sarà saltata")},
                     grigio);
                continue;
            }
            for (const MovimentoFattura& m : v.movimenti) {
                // The amount is in whichever of the two fields isn't zero; the invoice's side
                // decides which total it joins.
                const qint64 importo = m.Incasso != 0 ? m.Incasso : m.Pagamento;
                (v.incasso ? incassi : pagamenti) += importo;
                QStringList note;
                // A new record and a completed one exclude each other, while differing data and
                // the movement's own note can be added to either.
                if (v.schedaNuova) {
                    note << QStringLiteral("nuova scheda");
                } else if (!v.campiCompletati.isEmpty()) {
                    note << QStringLiteral("scheda completata (%1)")
                                .arg(v.campiCompletati.join(QStringLiteral(", ")));
                }
                if (!v.differenze.isEmpty()) {
                    note << QStringLiteral("dati della scheda diversi: %1")
                                .arg(v.differenze.join(QStringLiteral("; ")));
                }
                if (!m.Nota.isEmpty()) {
                    note << m.Nota;
                }
                riga({nome, m.Descrizione, TestoData(m.DataScadenza), NomeLato(v.incasso), m.CliFor,
                      m.ModalitaPagamento, Euro(importo), note.join(QStringLiteral("; "))});
            }
        }
    }
    // The notes take what the other columns leave; a cut text shows whole in its tooltip.
    t->resizeColumnsToContents();
    // Upper limits in pixels, one for each column but the notes: a file column that needs 300 is
    // cut to 210, one that needs 60 keeps 60.
    const int massime[NumeroColonne - 1] = {210, 240, 80, 80, 190, 110, 90};
    for (int i = 0; i < NumeroColonne - 1; ++i) {
        t->setColumnWidth(i, std::min(t->columnWidth(i), massime[i]));
    }
    const int n = piano_.MovimentiDaCreare();
    ui->Totali->setText(
        percorsi_.isEmpty()
            ? QStringLiteral("Nessun file scelto: premere Aggiungi file.")
            : QStringLiteral("Movimenti da creare: %1 (incassi € %2, pagamenti € %3)")
                  .arg(n)
                  .arg(Euro(incassi), Euro(pagamenti)));
    ui->AvvisoConfigurazione->setVisible(!piano_.problemaConfigurazione.isEmpty());
    ui->AvvisoConfigurazione->setText(QStringLiteral("Nessuna fattura può essere importata: %1.")
                                          .arg(piano_.problemaConfigurazione));
    // A configuration problem blocks the import even when there are movements to create, and a
    // plan that has already written movements can't be run again.
    ui->Importa->setEnabled(n > 0 && piano_.problemaConfigurazione.isEmpty() && !importato_);
}

// Asks up to two questions before writing; leaving at either one changes nothing and keeps the
// window open with its plan.
void F_ImportaFatture::Importa_Click() {
    const int n = piano_.MovimentiDaCreare();
    if (n == 0) {
        return;
    }
    if (c_.dialoghi->Messaggio(
            QStringLiteral("Creare %1 %2 dalle fatture elencate?")
                .arg(n)
                .arg(n == 1 ? QStringLiteral("movimento") : QStringLiteral("movimenti")),
            Icona::Domanda, Pulsanti::SiNo) != Risposta::Si) {
        return;
    }
    bool aggiorna = false;
    if (piano_.HaDifferenze()) {
        QStringList differenze;
        for (const FileFattureDaImportare& f : piano_.file) {
            for (const VoceFattura& v : f.voci) {
                // Duplicates are skipped by the import, so their differences aren't worth asking
                // about.
                if (!v.duplicato) {
                    differenze << v.differenze;
                }
            }
        }
        // Two invoices from the same party can report the same difference; it is listed once.
        differenze.removeDuplicates();
        const Risposta r = c_.dialoghi->Messaggio(
            QStringLiteral("Le fatture hanno dati diversi da quelli già scritti nelle schede "
                           "anagrafiche:\n\n%1\n\nSostituire i dati delle schede con quelli delle "
                           "fatture? (No: le schede restano come sono)")
                .arg(differenze.join(QLatin1Char('\n'))),
            Icona::Domanda, Pulsanti::SiNoAnnulla);
        // Yes overwrites the records, No imports and leaves them alone, Cancel gives up the whole
        // import.
        if (r == Risposta::Annulla) {
            return;
        }
        aggiorna = r == Risposta::Si;
    }
    {
        const OperazioneInCorso operazione(c_);
        Clessidra(true);
        riepilogo_ = EseguiImportazione(c_, piano_, aggiorna);
        Clessidra(false);
    }
    // Stays false when nothing was written, yet the dialog is accepted all the same: a caller must
    // look at Importato(), not at the dialog's result.
    importato_ = riepilogo_.movimenti > 0;
    c_.dialoghi->Messaggio(TestoRiepilogo(riepilogo_),
                           riepilogo_.HaRifiuti() ? Icona::Avviso : Icona::Informazione,
                           Pulsanti::Ok, QStringLiteral("Importazione fatture"));
    accept();
}
