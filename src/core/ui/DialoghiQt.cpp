#include "core/ui/DialoghiQt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
QWidget* Proprietario() {
    return QApplication::activeWindow();
}

QString Titolo(const QString& titolo) {
    return titolo.isEmpty() ? QStringLiteral("Tarvenna") : titolo;
}
}  // namespace

Risposta DialoghiQt::Messaggio(const QString& testo, Icona icona, Pulsanti pulsanti,
                               const QString& titolo) {
    QMessageBox box(Proprietario());
    box.setWindowTitle(Titolo(titolo));
    box.setText(testo);
    switch (icona) {
        case Icona::Nessuna:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icona::Informazione:
            box.setIcon(QMessageBox::Information);
            break;
        case Icona::Domanda:
            box.setIcon(QMessageBox::Question);
            break;
        case Icona::Avviso:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icona::Errore:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    switch (pulsanti) {
        case Pulsanti::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Pulsanti::SiNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case Pulsanti::SiNoAnnulla:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Risposta::Si;
        case QMessageBox::No:
            return Risposta::No;
        case QMessageBox::Cancel:
            return Risposta::Annulla;
        default:
            return pulsanti == Pulsanti::Ok ? Risposta::Ok : Risposta::Annulla;
    }
}

QString DialoghiQt::ChiediTesto(const QString& richiesta, const QString& titolo,
                                const QString& predefinito) {
    bool ok = false;
    const QString testo = QInputDialog::getText(Proprietario(), Titolo(titolo), richiesta,
                                                QLineEdit::Normal, predefinito, &ok);
    return ok ? testo : QString();
}

QString DialoghiQt::ScegliCartella(const QString& titolo, const QString& partenza) {
    return QFileDialog::getExistingDirectory(Proprietario(), titolo, partenza);
}

QString DialoghiQt::ScegliFile(const QString& titolo, const QString& cartella,
                               const QString& filtro) {
    return QFileDialog::getOpenFileName(Proprietario(), titolo, cartella, filtro);
}

QString DialoghiQt::SalvaFile(const QString& titolo, const QString& proposto,
                              const QString& filtro) {
    return QFileDialog::getSaveFileName(Proprietario(), titolo, proposto, filtro);
}
