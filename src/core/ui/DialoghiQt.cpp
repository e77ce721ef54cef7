#include "core/ui/DialoghiQt.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>

namespace {
QWidget* Proprietario() {
    return QApplication::activeWindow();
}

QString Titolo(const QString& titolo) {
    return titolo.isEmpty() ? QStringLiteral("Tarvenna") : titolo;
}

// An input box whose OK closes it only on a text the check accepts: a refused one stays typed,
// with the reason above the question.
class RichiestaControllata : public QInputDialog {
  public:
    RichiestaControllata(QWidget* proprietario, QString richiesta,
                         std::function<QString(const QString&)> controllo)
        : QInputDialog(proprietario),
          richiesta_(std::move(richiesta)),
          controllo_(std::move(controllo)) {}

    void done(int esito) override {
        if (esito == QDialog::Accepted && !textValue().isEmpty()) {
            if (const QString motivo = controllo_(textValue()); !motivo.isEmpty()) {
                setLabelText(motivo + QStringLiteral("\n\n") + richiesta_);
                return;
            }
        }
        QInputDialog::done(esito);
    }

  private:
    const QString richiesta_;
    const std::function<QString(const QString&)> controllo_;
};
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
    QInputDialog box(Proprietario());
    box.setWindowTitle(Titolo(titolo));
    box.setLabelText(richiesta);
    box.setTextValue(predefinito);
    box.setInputMode(QInputDialog::TextInput);
    // As narrow as its prompt, the box would cut its own title: the window manager draws it in
    // what the buttons of the title bar leave.
    // (Its layout sets its minimum size: the width is given as its size.)
    const QSize misura = box.sizeHint();
    box.resize(std::max(misura.width(), LarghezzaPerTitolo(box.windowTitle())), misura.height());
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

int LarghezzaPerTitolo(const QString& titolo) {
    // The title bar's type is the window manager's, often bold and a little larger than the
    // program's; its buttons and icon take about as much again as a short title.
    QFont carattere = QApplication::font();
    carattere.setBold(true);
    carattere.setPointSizeF(carattere.pointSizeF() * 1.2);
    return QFontMetrics(carattere).horizontalAdvance(titolo) + 160;
}

QString DialoghiQt::ChiediTestoControllato(
    const QString& richiesta, const QString& titolo, const QString& predefinito,
    const std::function<QString(const QString&)>& controllo) {
    RichiestaControllata box(Proprietario(), richiesta, controllo);
    box.setWindowTitle(Titolo(titolo));
    box.setLabelText(richiesta);
    box.setTextValue(predefinito);
    // As ChiediTesto: wide enough for the whole title.
    const QSize misura = box.sizeHint();
    box.resize(std::max(misura.width(), LarghezzaPerTitolo(box.windowTitle())), misura.height());
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

QString DialoghiQt::ChiediPassword(const QString& richiesta, const QString& titolo) {
    QInputDialog box(Proprietario());
    box.setWindowTitle(Titolo(titolo));
    box.setLabelText(richiesta);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextEchoMode(QLineEdit::Password);
    // As ChiediTesto: wide enough for the whole title.
    const QSize misura = box.sizeHint();
    box.resize(std::max(misura.width(), LarghezzaPerTitolo(box.windowTitle())), misura.height());
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

QString DialoghiQt::ScegliCartella(const QString& titolo, const QString& partenza) {
    return QFileDialog::getExistingDirectory(Proprietario(), titolo, partenza);
}

QString DialoghiQt::ScegliFile(const QString& titolo, const QString& cartella,
                               const QString& filtro) {
    return QFileDialog::getOpenFileName(Proprietario(), titolo, cartella, filtro);
}

QStringList DialoghiQt::ScegliFileMultipli(const QString& titolo, const QString& cartella,
                                           const QString& filtro) {
    return QFileDialog::getOpenFileNames(Proprietario(), titolo, cartella, filtro);
}

QString DialoghiQt::SalvaFile(const QString& titolo, const QString& proposto,
                              const QString& filtro) {
    return QFileDialog::getSaveFileName(Proprietario(), titolo, proposto, filtro);
}
