/*
 * Starts the program's windows and gives the shared context its hooks for showing the wait window
 * and processing events. Avvia takes one of two routes: a single argument becomes the archive and
 * ApriPrincipale is called at once, otherwise the startup window is shown and its ArchivioScelto
 * signal leads there.
 */
#include "startup/ui/Programma.h"

#include <QApplication>
#include <QFileInfo>

#include "archive/ui/Attendere.h"
#include "archive/ui/F_CreazioneDB.h"
#include "startup/ui/AvvioSelezione.h"

Programma::Programma(Contesto& c, QObject* parent)
    : QObject(parent), c_(c), attesa_(std::make_unique<Attendere>()) {
    c_.MostraAttesa = [this] { attesa_->Mostra(); };
    c_.ElaboraEventi = [] { QApplication::processEvents(); };
}

// The startup window is created without a parent, so it is deleted here.
Programma::~Programma() {
    delete avvio_.data();
}

void Programma::Avvia(const QStringList& argomenti) {
    // Two or more arguments, like none, lead to the startup window.
    if (argomenti.size() == 1) {
        c_.PercorsoArchivio = QFileInfo(argomenti.front()).absoluteFilePath();
        ApriPrincipale();
        return;
    }
    MostraAvvio();
}

EsitoControllo Programma::EseguiControlloStruttura() {
    return Creazione().CreaDB_Click();
}

F_CreazioneDB& Programma::Creazione() {
    if (!creazione_) {
        creazione_ = std::make_unique<F_CreazioneDB>(c_);
    }
    return *creazione_;
}

void Programma::ApriPrincipale() {
    // The main window arrives with its own change.
}

void Programma::MostraAvvio() {
    // Loaded once per run: its load and first activation must not run again when the main window
    // hands control back.
    if (!avvio_) {
        auto* avvio = new AvvioSelezione(c_);
        connect(avvio, &AvvioSelezione::ArchivioScelto, this, &Programma::ApriPrincipale);
        avvio_ = avvio;
    }
    avvio_->show();
    avvio_->raise();
    avvio_->activateWindow();
}

QWidget* Programma::Principale() const {
    return principale_;
}
QWidget* Programma::Avvio() const {
    return avvio_;
}
