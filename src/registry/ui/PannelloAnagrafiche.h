#pragma once

#include <QFrame>
#include <QHash>
#include <QUrl>
#include <functional>

#include "registry/Anagrafiche.h"

namespace Ui {
class PannelloAnagrafiche;
}
class QLineEdit;
struct Contesto;

// The registry card panel FrameAnagrafiche: a part of the main window, not a window of its own.
// It shows one customer's or supplier's card, read from the archive at every operation; nothing
// of the card is kept outside its controls. Its owner opens and closes it through Apri() and
// Chiudi(), hears of the closing through Chiuso(), and has it load a card picked elsewhere
// through CaricaDaCliFor().
class PannelloAnagrafiche : public QFrame {
    Q_OBJECT
  public:
    explicit PannelloAnagrafiche(Contesto& contesto, QWidget* parent = nullptr);
    ~PannelloAnagrafiche() override;

    // Empties the panel, shows it, loads the card with that name (an unknown or empty name leaves
    // the panel empty) and puts the focus on RagioneSociale.
    void Apri(const QString& nomeCliFor);
    // Empties and hides the panel, then emits Chiuso().
    void Chiudi();
    // Loads the card with that name, whether the panel is open or not.
    void CaricaDaCliFor(const QString& nome);
    bool Aperto() const { return aperto_; }

    // The panel's own operations.
    void CaricaDatiCliente();
    void CaricaRagioneSociale();
    void PulisciCampiDatiAnagrafici();

    // Opens a mail or web address; replaceable so that tests can see what would be opened.
    std::function<bool(const QUrl&)> ApriUrl;

  Q_SIGNALS:
    void Chiuso();

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

  private:
    void Command8_Click();
    void cancellacampibanca_Click();
    void Command7_Click();
    void Command11_Click();
    void Command9_Click();
    void Command6_Click();
    void OpenUrl_Click();

    SchedaAnagrafica LeggiControlli() const;
    void MostraScheda(const SchedaAnagrafica& s);
    // The text box of each card field but RagioneSociale and Note.
    QLineEdit* Casella(QString SchedaAnagrafica::*membro) const;
    void ImpostaTesto(QLineEdit* casella, const QString& testo);

    Ui::PannelloAnagrafiche* ui;
    Contesto& c_;
    bool aperto_ = false;
    QHash<const QLineEdit*, int> limiti_;  // each box's own maximum length
};
