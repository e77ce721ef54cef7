/*
 * Dialog over the files attached to one movement: it lists, adds, opens, shows, copies and removes
 * them. Carica reads the list from the archive into elenco_ and rebuilds the table with the same
 * order, so a table row is an index into elenco_. The click handlers take the selected entry from
 * Scelto and, when they need the bytes, fetch them through Contenuto. Adding and removing end with
 * a new Carica. Attachments marked as imported invoices can be shown as a page but not removed
 * here.
 */
#include "invoice/ui/F_Allegati.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/Dialoghi.h"
#include "core/Salvataggio.h"
#include "core/ui/Finestre.h"
#include "invoice/ui/F_Fattura.h"
#include "invoice/ui/F_ImportaFatture.h"
#include "ui_F_Allegati.h"

F_Allegati::F_Allegati(Contesto& contesto, qint64 movimento, const QString& descrizione,
                       QWidget* parent)
    : QDialog(parent), ui(new Ui::F_Allegati), c_(contesto), movimento_(movimento) {
    ui->setupUi(this);
    ui->Movimento->setText(QStringLiteral("Movimento: %1").arg(descrizione));
    // The columns must exist before Carica runs, since it fills cells 0 to 3 of each row.
    ui->ElencoAllegati->setColumnCount(4);
    ui->ElencoAllegati->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Tipo"),
                                                   QStringLiteral("Dimensione"),
                                                   QStringLiteral("Aggiunto il")});
    // Apri_Click goes through this function, and a false result makes it tell the user that no
    // program opens the file.
    ApriConSistema = [](const QString& percorso) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(percorso));
    };
    // The page is modal and lives on the stack: exec returns when it is closed, so the name and
    // bytes passed by reference outlast it.
    MostraPagina = [this](const QString& nome, const QByteArray& dati) {
        F_Fattura pagina(c_, nome, dati, this);
        pagina.exec();
    };
    connect(ui->Allega, &QPushButton::clicked, this, [this] { Allega_Click(); });
    connect(ui->Apri, &QPushButton::clicked, this, [this] { Apri_Click(); });
    connect(ui->MostraFattura, &QPushButton::clicked, this, [this] { MostraFattura_Click(); });
    connect(ui->SalvaCopia, &QPushButton::clicked, this, [this] { SalvaCopia_Click(); });
    connect(ui->Rimuovi, &QPushButton::clicked, this, [this] { Rimuovi_Click(); });
    connect(ui->Chiudi, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->ElencoAllegati, &QTableWidget::itemSelectionChanged, this,
            [this] { AggiornaPulsanti(); });
    // An imported invoice opens as a page, anything else in the system's program. With nothing
    // selected Apri_Click is called, and returns on its own check.
    connect(ui->ElencoAllegati, &QTableWidget::cellDoubleClicked, this, [this] {
        const Allegato* a = Scelto();
        if (a && a->Fattura) {
            MostraFattura_Click();
        } else {
            Apri_Click();
        }
    });
    Carica();
    CentraFinestra(this);
}

F_Allegati::~F_Allegati() {
    delete ui;
}

void F_Allegati::Carica() {
    // After an error the table is still rebuilt from whatever elenco_ holds, so that rows and
    // entries keep matching.
    if (const ErroreDB e = ElencoAllegati(c_, movimento_, elenco_); !e.ok()) {
        c_.dialoghi->Messaggio(MessaggioErrore(e), Icona::Errore);
    }
    QTableWidget* t = ui->ElencoAllegati;
    t->setRowCount(static_cast<int>(elenco_.size()));
    for (int i = 0; i < elenco_.size(); ++i) {
        const Allegato& a = elenco_.at(i);
        const QStringList celle{a.NomeFile,
                                a.Fattura ? QStringLiteral("fattura elettronica importata")
                                          : QStringLiteral("documento allegato"),
                                TestoDimensione(a.Dimensione), TestoData(a.DataInserimento)};
        for (int j = 0; j < celle.size(); ++j) {
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // reloads do not pile up items.
            t->setItem(i, j, new QTableWidgetItem(celle.at(j)));
        }
    }
    t->resizeColumnsToContents();
    if (!elenco_.isEmpty()) {
        t->selectRow(0);
    }
    // Called directly because the selection signal may not come: the list can be empty, or the
    // same row can stay selected while the entry behind it has changed.
    AggiornaPulsanti();
}

// The pointer goes into elenco_ and holds only until the next Carica; null means no selection.
const Allegato* F_Allegati::Scelto() const {
    const int r = ui->ElencoAllegati->currentRow();
    // The current row can outlive a cleared selection, so both are tested. The bound on elenco_
    // covers the moment when the list is already new and the table still has its old rows.
    return r >= 0 && r < elenco_.size() && ui->ElencoAllegati->selectionModel()->hasSelection()
               ? &elenco_.at(r)
               : nullptr;
}

// Removal and the invoice page exclude each other: an imported invoice enables the second, another
// attachment the first.
void F_Allegati::AggiornaPulsanti() {
    const Allegato* a = Scelto();
    ui->Apri->setEnabled(a != nullptr);
    ui->SalvaCopia->setEnabled(a != nullptr);
    ui->MostraFattura->setEnabled(a != nullptr && a->Fattura);
    ui->Rimuovi->setEnabled(a != nullptr && !a->Fattura);
}

// Gives true only with the bytes in `dati`; on false the user has already been told why. When the
// attachment is gone the list is reloaded, so after false the caller must not use `a` or its
// pointer again.
bool F_Allegati::Contenuto(const Allegato& a, QByteArray& dati) {
    bool trovato = false;
    if (const ErroreDB e = ContenutoAllegato(c_, a.Indice, dati, &trovato); !e.ok()) {
        c_.dialoghi->Messaggio(MessaggioErrore(e), Icona::Errore);
        return false;
    }
    // The query can succeed and find no row, for instance when the attachment was removed
    // elsewhere while this list was open.
    if (!trovato) {
        c_.dialoghi->Messaggio(QStringLiteral("L'allegato non è più nell'archivio."),
                               Icona::Avviso);
        Carica();
        return false;
    }
    return true;
}

void F_Allegati::Allega_Click() {
    const QString percorso = c_.dialoghi->ScegliFile(QStringLiteral("Scegli il file da allegare"),
                                                     F_ImportaFatture::UltimaCartella(),
                                                     QStringLiteral("Tutti i file (*)"));
    if (percorso.isEmpty()) {
        return;
    }
    // Assigned through the returned reference, and before reading, so the folder is remembered
    // even if the file is then refused.
    F_ImportaFatture::UltimaCartella() = QFileInfo(percorso).absolutePath();
    QByteArray dati;
    // An empty text means success; otherwise it is the reason shown to the user, and nothing is
    // written to the archive.
    if (const QString motivo = LeggiFileDaAllegare(percorso, dati); !motivo.isEmpty()) {
        c_.dialoghi->Messaggio(motivo, Icona::Avviso);
        return;
    }
    bool trovato = false;
    if (const ErroreDB e =
            AllegaFile(c_, movimento_, QFileInfo(percorso).fileName(), dati, &trovato);
        !e.ok()) {
        c_.dialoghi->Messaggio(
            QStringLiteral("Il file non è stato allegato. ") + MessaggioErrore(e), Icona::Errore);
        return;
    }
    // Not a database error: the movement itself has disappeared, so there is nothing to attach the
    // file to.
    if (!trovato) {
        c_.dialoghi->Messaggio(
            QStringLiteral("Il movimento non è più nell'archivio: il file non è stato allegato."),
            Icona::Avviso);
        return;
    }
    Carica();
    // Carica has selected the first row; this moves the selection to the last one.
    ui->ElencoAllegati->selectRow(static_cast<int>(elenco_.size()) - 1);
}

void F_Allegati::Apri_Click() {
    const Allegato* a = Scelto();
    QByteArray dati;
    // The null test must come first, as Contenuto takes a reference. Once it returns true the list
    // has not been reloaded, so `a` is still good below.
    if (!a || !Contenuto(*a, dati)) {
        return;
    }
    // The viewer reads the file after this returns: it stays in the temporary folder, one
    // folder per attachment so that two with the same name never mix.
    const QString cartella = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                 .filePath(QStringLiteral("tarvenna-allegati/%1").arg(a->Indice));
    const QString percorso = QDir(cartella).filePath(NomeFileSicuro(a->NomeFile));
    // The folder is created before writing, and a failure of either step stops here. Opening the
    // same attachment again uses the same path.
    if (!QDir().mkpath(cartella) || !SalvaFile(percorso, dati)) {
        c_.dialoghi->Messaggio(QStringLiteral("Il file non si può preparare per l'apertura in %1.")
                                   .arg(QDir::toNativeSeparators(cartella)),
                               Icona::Errore);
        return;
    }
    if (!ApriConSistema(percorso)) {
        c_.dialoghi->Messaggio(
            QStringLiteral("Nessun programma del sistema apre il file %1.").arg(a->NomeFile),
            Icona::Avviso);
    }
}

void F_Allegati::MostraFattura_Click() {
    const Allegato* a = Scelto();
    QByteArray dati;
    // Repeats the condition of the button, so the page is shown only for an imported invoice
    // whatever calls this.
    if (!a || !a->Fattura || !Contenuto(*a, dati)) {
        return;
    }
    MostraPagina(a->NomeFile, dati);
}

void F_Allegati::SalvaCopia_Click() {
    const Allegato* a = Scelto();
    QByteArray dati;
    // The bytes are fetched before asking for a destination, so a missing attachment is reported
    // without making the user choose a path first.
    if (!a || !Contenuto(*a, dati)) {
        return;
    }
    const QString percorso = c_.dialoghi->SalvaFile(
        QStringLiteral("Salva una copia dell'allegato"),
        QDir(F_ImportaFatture::UltimaCartella()).filePath(NomeFileSicuro(a->NomeFile)),
        QStringLiteral("Tutti i file (*)"));
    // An empty path means the user gave up, and nothing is written.
    if (percorso.isEmpty()) {
        return;
    }
    SalvaCopiaFile(c_, percorso, dati);
}

void F_Allegati::Rimuovi_Click() {
    const Allegato* a = Scelto();
    // Guards the rule on its own, besides the disabled button: an imported invoice is not detached
    // from this dialog.
    if (!a || a->Fattura) {
        return;
    }
    // Any answer other than Yes, closing the question included, leaves the attachment in place.
    if (c_.dialoghi->Messaggio(
            QStringLiteral("Togliere l'allegato %1 dal movimento?").arg(a->NomeFile),
            Icona::Domanda, Pulsanti::SiNo) != Risposta::Si) {
        return;
    }
    if (const ErroreDB e = StaccaAllegato(c_, movimento_, a->Indice); !e.ok()) {
        c_.dialoghi->Messaggio(
            QStringLiteral("L'allegato non è stato tolto. ") + MessaggioErrore(e), Icona::Errore);
    }
    // Reloaded after a failure too, so the list shows what the archive now holds.
    Carica();
}
