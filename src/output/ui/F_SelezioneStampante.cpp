/*
 * Runs the printer window: it fills the box with the installed names, shows the stored one, and
 * writes each choice to the archive at once. The event filter keeps typed text out of the box and
 * turns Delete and Backspace into storing an empty name. Closing with Fine therefore has nothing
 * left to save.
 */
#include "output/ui/F_SelezioneStampante.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "archive/Archivio.h"
#include "config/Configurazione.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "core/ui/Finestre.h"
#include "output/Stampanti.h"
#include "ui_F_SelezioneStampante.h"

F_SelezioneStampante::F_SelezioneStampante(Contesto& contesto, QWidget* parent)
    : QDialog(parent), ui(new Ui::F_SelezioneStampante), c_(contesto) {
    ui->setupUi(this);
    DialogoFisso(this);
    ui->Label20->lower();
    ui->Shape1->lower();
    ui->prnDocs->installEventFilter(this);
    // The editor inside the box is a separate object, so both are watched for keys. It exists only
    // once setupUi has run.
    ui->prnDocs->lineEdit()->installEventFilter(this);
    // The activated signal comes from the user's choice alone, so the setEditText calls below
    // store nothing.
    connect(ui->prnDocs, &QComboBox::activated, this, [this] { prnDocs_Click(); });
    connect(ui->Fine, &QPushButton::clicked, this, &QDialog::accept);

    ui->prnDocs->addItems(NomiStampanti(c_));
    ui->prnDocs->setEditText(QStringLiteral("Stampante"));
    CentraFinestra(this);

    // Both variables live outside the lambda so that the result survives a retry. When no row is
    // found the text "Stampante" stays in the box.
    RigaConfigurazione riga;
    bool trovata = false;
    const ErroreDB e = RiprovaSeOccupato(
        c_, [&] { return LeggiConfigurazione(c_, c_.PercorsoArchivio, riga, &trovata); });
    if (e.codice == CodiciErrore::FileNonTrovato || e.codice == CodiciErrore::TabellaNonTrovata) {
        c_.dialoghi->Messaggio(QStringLiteral("Eseguire creazione database"), Icona::Informazione);
    } else if (trovata) {
        ui->prnDocs->setEditText(riga.prnDocs);
    }
}

F_SelezioneStampante::~F_SelezioneStampante() {
    delete ui;
}

void F_SelezioneStampante::prnDocs_Click() {
    const ErroreDB e = MemorizzaStampantePredefinita(c_, ui->prnDocs->currentText());
    if (!e.ok()) {
        c_.dialoghi->Messaggio(MessaggioErrore(e), Icona::Errore);
    }
}

bool F_SelezioneStampante::eventFilter(QObject* oggetto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress &&
        (oggetto == ui->prnDocs || oggetto == ui->prnDocs->lineEdit())) {
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        if (tasto == Qt::Key_Delete || tasto == Qt::Key_Backspace) {
            // The box must be emptied first, because prnDocs_Click stores whatever text it shows.
            ui->prnDocs->setEditText(QString());
            prnDocs_Click();
            return true;
        }
        // Typing never changes the stored printer. The keys that move through the list or open
        // it choose from the list, as a click does; Tab still moves on.
        return !TastoDiScelta(tasto);
    }
    return QDialog::eventFilter(oggetto, evento);
}

void F_SelezioneStampante::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // With the focus on Fine, a Delete pressed right after opening does not reach the box and
    // erase the stored printer.
    ui->Fine->setFocus();
}
