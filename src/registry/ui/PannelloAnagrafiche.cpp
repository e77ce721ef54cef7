#include "registry/ui/PannelloAnagrafiche.h"

#include <QDesktopServices>
#include <QFocusEvent>
#include <QPalette>

#include "archive/ErroriMotore.h"
#include "archive/Schema.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "ui_PannelloAnagrafiche.h"

namespace {
// A field of the card as the user reads it.
QString NomeCampo(const QString& campo) {
    static const std::pair<const char*, const char*> nomi[] = {{"RagioneSociale", "Rag.Sociale"},
                                                               {"PIva", "PIva"},
                                                               {"CodiceFiscale", "Codice fiscale"},
                                                               {"Citta", "Città"},
                                                               {"Email", "em@il"},
                                                               {"Web", "web"}};
    for (const auto& [nome, mostrato] : nomi) {
        if (campo == QLatin1String(nome)) {
            return QString::fromUtf8(mostrato);
        }
    }
    return campo;
}

// The card's colours, one row per control: the role of its palette that the colour fills, in
// every state. Set on the palette rather than by a style sheet, whose background would also tint
// the Fusion style's outlines of the boxes and buttons and the arrow of the name list.
struct ColoreControllo {
    const char* nome;
    QPalette::ColorRole ruolo;
    QRgb colore;
};
constexpr ColoreControllo colori[] = {
    {"FrameAnagrafiche", QPalette::Window, qRgb(212, 208, 200)},
    {"RagioneSociale", QPalette::Base, qRgb(192, 192, 255)},
    {"Cognome", QPalette::Base, qRgb(192, 192, 255)},
    {"Nome", QPalette::Base, qRgb(192, 192, 255)},
    {"Note", QPalette::Base, qRgb(255, 255, 242)},
    {"Command8", QPalette::Button, qRgb(255, 128, 128)},
    {"cancellacampibanca", QPalette::Button, qRgb(255, 128, 128)},
    {"Command11", QPalette::Button, qRgb(255, 128, 128)},
    {"Command7", QPalette::Button, qRgb(192, 255, 192)},
    {"Command6", QPalette::Button, qRgb(212, 208, 200)},
    {"OpenUrl", QPalette::Button, qRgb(212, 208, 200)},
    {"Command9", QPalette::Button, qRgb(212, 208, 200)},
};

void Colora(QWidget& pannello) {
    for (const ColoreControllo& c : colori) {
        const QString nome = QLatin1String(c.nome);
        QWidget* w = pannello.objectName() == nome ? &pannello : pannello.findChild<QWidget*>(nome);
        if (w == nullptr) {
            continue;  // a control renamed in the form: its test tells
        }
        QPalette p = w->palette();
        p.setColor(c.ruolo, QColor(c.colore));
        w->setPalette(p);
    }
}
}  // namespace

PannelloAnagrafiche::PannelloAnagrafiche(Contesto& contesto, QWidget* parent)
    : QFrame(parent),
      ApriUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      ui(new Ui::PannelloAnagrafiche),
      c_(contesto) {
    ui->setupUi(this);
    Colora(*this);
    setVisible(false);
    for (QLineEdit* casella : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        limiti_.insert(casella, casella->maxLength());
    }

    // The list is read afresh each time the box is entered, so it shows the cards that other
    // copies of the program have added meanwhile.
    ui->RagioneSociale->installEventFilter(this);
    // Picking a name from the list loads its card; typing loads nothing, and the name stays as
    // typed. The combo box would otherwise complete a typed name to a card's (a new card would
    // then be saved over that one), and take leaving the box or Enter for a pick of the entry
    // that matches the text (the stored card would replace everything typed on the panel).
    ui->RagioneSociale->setCompleter(nullptr);
    // The list draws its text in its line edit, which does not take the list's bold type by
    // itself once the main window's style sheet has polished it.
    ui->RagioneSociale->lineEdit()->setFont(ui->RagioneSociale->font());
    disconnect(ui->RagioneSociale->lineEdit(), &QLineEdit::editingFinished, ui->RagioneSociale,
               nullptr);
    connect(ui->RagioneSociale, &QComboBox::activated, this, [this](int) { CaricaDatiCliente(); });

    connect(ui->Command8, &QPushButton::clicked, this, &PannelloAnagrafiche::Command8_Click);
    connect(ui->cancellacampibanca, &QPushButton::clicked, this,
            &PannelloAnagrafiche::cancellacampibanca_Click);
    connect(ui->Command7, &QPushButton::clicked, this, &PannelloAnagrafiche::Command7_Click);
    connect(ui->Command11, &QPushButton::clicked, this, &PannelloAnagrafiche::Command11_Click);
    connect(ui->Command9, &QPushButton::clicked, this, &PannelloAnagrafiche::Command9_Click);
    connect(ui->Command6, &QPushButton::clicked, this, &PannelloAnagrafiche::Command6_Click);
    connect(ui->OpenUrl, &QPushButton::clicked, this, &PannelloAnagrafiche::OpenUrl_Click);
}

PannelloAnagrafiche::~PannelloAnagrafiche() {
    delete ui;
}

void PannelloAnagrafiche::Apri(const QString& nomeCliFor) {
    PulisciCampiDatiAnagrafici();
    aperto_ = true;
    show();
    if (!isWindow()) {
        raise();  // over the movement grid that it covers
    }
    ui->RagioneSociale->setEditText(nomeCliFor);
    CaricaDatiCliente();
    ui->RagioneSociale->setFocus(Qt::OtherFocusReason);
}

void PannelloAnagrafiche::Chiudi() {
    PulisciCampiDatiAnagrafici();
    aperto_ = false;
    hide();
    Q_EMIT Chiuso();
}

void PannelloAnagrafiche::CaricaDaCliFor(const QString& nome) {
    ui->RagioneSociale->setEditText(nome);
    CaricaDatiCliente();
}

bool PannelloAnagrafiche::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == ui->RagioneSociale && evento->type() == QEvent::FocusIn) {
        // Not when the focus only comes back from the box's own list or from another window
        // (a message box): reloading then would empty the list under the user's pick.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(evento)->reason();
        if (motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason) {
            CaricaRagioneSociale();
        }
    }
    return QFrame::eventFilter(oggetto, evento);
}

void PannelloAnagrafiche::CaricaDatiCliente() {
    std::optional<SchedaAnagrafica> scheda;
    const ErroreDB e = CercaScheda(c_, ui->RagioneSociale->currentText(), scheda);
    if (!e.ok()) {
        // Better an empty panel than another card's data under this name.
        PulisciCampiDatiAnagrafici();
        c_.dialoghi->Messaggio(MessaggioErrore(e), Icona::Errore);
        return;
    }
    if (scheda) {
        MostraScheda(*scheda);
    } else {
        PulisciCampiDatiAnagrafici();
    }
}

void PannelloAnagrafiche::CaricaRagioneSociale() {
    QComboBox* box = ui->RagioneSociale;
    const QString testo = box->currentText();
    QStringList nomi;
    // An unreadable archive leaves the list empty: this runs on entering the box, where a
    // message would take the focus away and bring it back, again and again.
    ElencoRagioniSociali(c_, nomi);
    box->clear();
    box->addItems(nomi);
    box->setCurrentIndex(-1);
    box->setEditText(testo);
}

void PannelloAnagrafiche::PulisciCampiDatiAnagrafici() {
    Command8_Click();
    cancellacampibanca_Click();
    ui->Note->clear();
}

void PannelloAnagrafiche::Command8_Click() {
    ui->RagioneSociale->setEditText(QString());
    for (QLineEdit* casella :
         {ui->Cognome, ui->Nome, ui->Indirizzo, ui->Cap, ui->Citta, ui->Provincia, ui->Piva,
          ui->CodiceFiscale, ui->Email, ui->Web, ui->Cellulare, ui->Telefono, ui->Fax}) {
        ImpostaTesto(casella, {});
    }
}

void PannelloAnagrafiche::cancellacampibanca_Click() {
    for (QLineEdit* casella :
         {ui->Banca, ui->Iban, ui->Cab, ui->abi, ui->Cin, ui->CC, ui->Agenzia}) {
        ImpostaTesto(casella, {});
    }
}

void PannelloAnagrafiche::Command7_Click() {
    if (ui->RagioneSociale->currentText().isEmpty()) {
        ui->RagioneSociale->setEditText(
            ComponiRagioneSociale(ui->Cognome->text(), ui->Nome->text()));
    }
    if (ui->RagioneSociale->currentText().isEmpty()) {
        return;
    }
    const ErroreDB e = SalvaScheda(c_, LeggiControlli());
    if (!e.ok()) {
        // A text too long for its field: which one, with the focus there to mend it.
        const CampoTroppoLungo campo = CampoRifiutato(e, {&Schema::TabellaCliFor});
        QWidget* box = nullptr;
        for (QWidget* controllo : findChildren<QWidget*>()) {
            if (!campo.campo.isEmpty() &&
                controllo->objectName().compare(campo.campo, Qt::CaseInsensitive) == 0) {
                box = controllo;
            }
        }
        if (box == nullptr) {
            c_.dialoghi->Messaggio(MessaggioErrore(e), Icona::Errore);
            return;
        }
        c_.dialoghi->Messaggio(QStringLiteral("%1: al massimo %2 caratteri")
                                   .arg(NomeCampo(campo.campo))
                                   .arg(campo.massimo),
                               Icona::Errore);
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    c_.dialoghi->Messaggio(QStringLiteral("Registrazione Effettuata"), Icona::Informazione);
}

void PannelloAnagrafiche::Command11_Click() {
    const QString nome = ui->RagioneSociale->currentText();
    if (nome.isEmpty()) {
        c_.dialoghi->Messaggio(
            QStringLiteral("ATTENZIONE, SELEZIONARE L'ANAGRAFICA DA CANCELLARE"));
        return;
    }
    bool movimenti = false;
    if (const ErroreDB e = EsistenzaMovimentiAssociati(c_, nome, movimenti); !e.ok()) {
        // Without an answer the card is kept: movements might still name it.
        c_.dialoghi->Messaggio(MessaggioErrore(e), Icona::Errore);
        return;
    }
    if (movimenti) {
        c_.dialoghi->Messaggio(QStringLiteral(
            "ATTENZIONE ESISTONO MOVIMENTI ASSOCIATI ALL'ANAGRAFICA, IMPOSSIBILE CANCELLARE!"));
        return;
    }
    if (c_.dialoghi->Messaggio(QStringLiteral("ATTENZIONE CANCELLARE L'ANAGRAFICA SELEZIONATA?"),
                               Icona::Domanda, Pulsanti::SiNo) != Risposta::Si) {
        return;
    }
    const ErroreDB e = CancellaScheda(c_, nome);
    if (!e.ok()) {
        // The card stays on the panel: it is still in the archive.
        c_.dialoghi->Messaggio(MessaggioErrore(e), Icona::Errore);
        return;
    }
    c_.dialoghi->Messaggio(QStringLiteral("Cancellazione Effettuata"), Icona::Informazione);
    Command9_Click();
}

void PannelloAnagrafiche::Command9_Click() {
    PulisciCampiDatiAnagrafici();
    ui->RagioneSociale->setFocus(Qt::OtherFocusReason);
}

void PannelloAnagrafiche::Command6_Click() {
    const QString indirizzo = ui->Email->text();
    if (indirizzo.trimmed().isEmpty()) {
        return;
    }
    // Whether a mail program started is the desktop's business; nothing is lost if it did not.
    ApriUrl(QUrl(QStringLiteral("mailto:") + indirizzo));
}

void PannelloAnagrafiche::OpenUrl_Click() {
    const QString indirizzo = ui->Web->text();
    if (indirizzo.isEmpty()) {
        return;
    }
    // "www.example.it" opens as http://www.example.it, as a browser's address bar would.
    const QUrl url = QUrl::fromUserInput(indirizzo);
    if (url.isValid()) {
        ApriUrl(url);
    }
}

QLineEdit* PannelloAnagrafiche::Casella(QString SchedaAnagrafica::*membro) const {
    using S = SchedaAnagrafica;
    const std::pair<QString S::*, QLineEdit*> caselle[] = {
        {&S::Cognome, ui->Cognome},
        {&S::Nome, ui->Nome},
        {&S::Indirizzo, ui->Indirizzo},
        {&S::Cap, ui->Cap},
        {&S::Citta, ui->Citta},
        {&S::Provincia, ui->Provincia},
        {&S::PIva, ui->Piva},
        {&S::CodiceFiscale, ui->CodiceFiscale},
        {&S::Cellulare, ui->Cellulare},
        {&S::Telefono, ui->Telefono},
        {&S::Fax, ui->Fax},
        {&S::Email, ui->Email},
        {&S::Web, ui->Web},
        {&S::Banca, ui->Banca},
        {&S::Iban, ui->Iban},
        {&S::Cab, ui->Cab},
        {&S::Abi, ui->abi},
        {&S::Cin, ui->Cin},
        {&S::CC, ui->CC},
        {&S::Agenzia, ui->Agenzia},
    };
    for (const auto& [m, casella] : caselle) {
        if (m == membro) {
            return casella;
        }
    }
    return nullptr;
}

SchedaAnagrafica PannelloAnagrafiche::LeggiControlli() const {
    SchedaAnagrafica s;
    for (const CampoScheda& campo : CampiScheda()) {
        if (QLineEdit* casella = Casella(campo.membro)) {
            s.*campo.membro = casella->text();
        }
    }
    s.RagioneSociale = ui->RagioneSociale->currentText();
    s.Note = ui->Note->toPlainText();
    return s;
}

void PannelloAnagrafiche::MostraScheda(const SchedaAnagrafica& s) {
    ui->RagioneSociale->setEditText(s.RagioneSociale);
    for (const CampoScheda& campo : CampiScheda()) {
        if (QLineEdit* casella = Casella(campo.membro)) {
            ImpostaTesto(casella, s.*campo.membro);
        }
    }
    ui->Note->setPlainText(s.Note);
}

void PannelloAnagrafiche::ImpostaTesto(QLineEdit* casella, const QString& testo) {
    // The length limits hold for typing. A stored text that is longer (written by some other
    // means) is shown whole, not cut, so that saving the card does not shorten it unseen.
    const int limite = limiti_.value(casella, casella->maxLength());
    casella->setMaxLength(std::max(limite, static_cast<int>(testo.size())));
    casella->setText(testo);
}
