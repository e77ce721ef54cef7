/*
 * Runs the updater's dialog by joining the signals of the Aggiornatore it owns to the widgets. The
 * first show starts Controlla; from then on, status texts go straight to the label and progress
 * goes to the bar. Disponibile reveals the install button, whose click calls Installa, and
 * Concluso ends the run with a message, the bar full or empty, and the focus on the close button.
 */
#include "update/ui/FinestraAggiornamento.h"

#include <QPushButton>
#include <QTimer>

#include "core/ui/Finestre.h"
#include "ui_FinestraAggiornamento.h"

namespace {
constexpr int Passi = 1000;
}

FinestraAggiornamento::FinestraAggiornamento(const QString& cartellaCondivisa,
                                             const QByteArray& chiavePubblica, QWidget* parent)
    : QDialog(parent),
      ui(new Ui::FinestraAggiornamento),
      aggiornatore_(cartellaCondivisa, chiavePubblica) {
    ui->setupUi(this);
    setFixedSize(size());
    // Plain text keeps the label from reading markup in a status message as formatting.
    ui->Stato->setTextFormat(Qt::PlainText);
    ui->Installa->setVisible(false);
    ui->Chiudi->setDefault(true);
    connect(&aggiornatore_, &Aggiornatore::Stato, ui->Stato, &QLabel::setText);
    connect(&aggiornatore_, &Aggiornatore::Avanzamento, this,
            &FinestraAggiornamento::MostraAvanzamento);
    connect(&aggiornatore_, &Aggiornatore::Disponibile, this,
            &FinestraAggiornamento::MostraDisponibile);
    connect(&aggiornatore_, &Aggiornatore::Concluso, this, &FinestraAggiornamento::MostraConcluso);
    connect(ui->Installa, &QPushButton::clicked, this, &FinestraAggiornamento::Installa_Click);
    connect(ui->Chiudi, &QPushButton::clicked, this, &QDialog::reject);
    CentraFinestra(this);
}

FinestraAggiornamento::~FinestraAggiornamento() {
    delete ui;
}

void FinestraAggiornamento::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (!avviato_) {
        avviato_ = true;
        // The zero timer lets the show event return before the check starts from the event loop.
        // The flag makes this happen once, even if the dialog is hidden and shown again.
        QTimer::singleShot(0, &aggiornatore_, &Aggiornatore::Controlla);
    }
}

void FinestraAggiornamento::MostraAvanzamento(qint64 fatto, qint64 totale) {
    if (totale <= 0) {
        // Nothing to count yet: the bar only shows that something is going on.
        ui->Avanzamento->setRange(0, 0);
        return;
    }
    ui->Avanzamento->setRange(0, Passi);
    // Multiplying before dividing keeps the fraction: 512 of 2048 gives 512 * 1000 / 2048 = 250.
    // The clamp keeps the value within the range when fatto exceeds totale.
    ui->Avanzamento->setValue(
        static_cast<int>(qBound(qint64(0), fatto * Passi / totale, qint64(Passi))));
}

void FinestraAggiornamento::MostraDisponibile() {
    ui->Avanzamento->setRange(0, Passi);
    ui->Avanzamento->setValue(0);
    ui->Installa->setVisible(true);
    ui->Installa->setEnabled(true);
    ui->Installa->setDefault(true);
    ui->Installa->setFocus();
}

void FinestraAggiornamento::Installa_Click() {
    // Disabled before the call, so a second click cannot start another installation.
    ui->Installa->setEnabled(false);
    ui->Chiudi->setDefault(true);
    aggiornatore_.Installa();
}

void FinestraAggiornamento::MostraConcluso(Aggiornatore::Esito esito, const QString& messaggio) {
    ui->Stato->setText(messaggio);
    ui->Installa->setVisible(false);
    ui->Avanzamento->setRange(0, Passi);
    ui->Avanzamento->setValue(esito == Aggiornatore::Esito::Errore ? 0 : Passi);
    // An error in red: the user must not take it for a finished update.
    ui->Stato->setStyleSheet(esito == Aggiornatore::Esito::Errore
                                 ? QStringLiteral("QLabel#Stato { color: rgb(176, 0, 0); }")
                                 : QString());
    ui->Chiudi->setDefault(true);
    ui->Chiudi->setFocus();
}
