#include "calendar/ui/F_Calendario.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/ui/Finestre.h"
#include "ui_F_Calendario.h"

namespace {
const QColor ColoreFinestra{0xD4, 0xD0, 0xC8};
const QColor ColoreCaselle{0xE0, 0xE0, 0xE0};

// Shows `testo` in an editable list box, selecting the entry when the list has it.
void ImpostaTesto(QComboBox* casella, const QString& testo) {
    const int indice = casella->findText(testo, Qt::MatchFixedString);
    if (indice >= 0) {
        casella->setCurrentIndex(indice);
    }
    casella->setEditText(testo);
}
}  // namespace

F_Calendario::F_Calendario(Contesto& c, QWidget* parent, Orologio orologio)
    : QDialog(parent),
      ui(new Ui::F_Calendario),
      c_(c),
      orologio_(orologio ? std::move(orologio)
                         : Orologio([] { return QDateTime::currentDateTime(); })),
      Timer1(this),
      sfondo_(QStringLiteral(":/icone/calendario-sfondo.svg")) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(3345 / 15, 3645 / 15);
    setModal(true);

    // Fonts the form file cannot hold: sizes with a fraction of a point.
    QFont intestazione = ui->LunMarMer->font();
    intestazione.setPointSizeF(8.25);
    ui->LunMarMer->setFont(intestazione);
    QFont data = ui->Datasel->font();
    data.setPointSizeF(14.25);
    ui->Datasel->setFont(data);

    const QString caselle =
        QStringLiteral("QComboBox, QComboBox QLineEdit { background-color: %1; }")
            .arg(ColoreCaselle.name());
    ui->Mese->setStyleSheet(caselle);
    ui->anno->setStyleSheet(caselle);

    for (int k = 0; k <= PulsantiGiorno; ++k) {
        QPushButton* pulsante = findChild<QPushButton*>(QStringLiteral("giorno%1").arg(k));
        Q_ASSERT(pulsante);
        giorno_[static_cast<std::size_t>(k)] = pulsante;
        // Leaving a list box with a month name typed in it shows that month; a mouse click on
        // a day must not take the focus first, or the grid would change under the pointer
        // between press and release. The days stay reachable with Tab.
        pulsante->setFocusPolicy(Qt::TabFocus);
        connect(pulsante, &QPushButton::clicked, this, [this, k] { giorno_Click(k); });
    }
    giorno(0)->setVisible(false);

    connect(ui->Command1, &QPushButton::clicked, this, &F_Calendario::Command1_Click);
    connect(ui->Command2, &QPushButton::clicked, this, &F_Calendario::Command2_Click);
    connect(ui->prec, &QPushButton::clicked, this, &F_Calendario::prec_Click);
    connect(ui->succ, &QPushButton::clicked, this, &F_Calendario::succ_Click);
    connect(ui->oggi, &QPushButton::clicked, this, &F_Calendario::oggi_Click);
    // A value chosen from a list (mouse, arrow keys, or a typed name confirmed with Enter or by
    // leaving the box) rebuilds the grid; typing alone does not.
    connect(ui->Mese, &QComboBox::activated, this, &F_Calendario::CompilaCalendario);
    connect(ui->anno, &QComboBox::activated, this, &F_Calendario::CompilaCalendario);

    CentraFinestra(this);

    c_.DataCalendario.clear();
    ui->Datasel->setText(TestoData(Oggi()));
    PreparaCalandario();
    CompilaCalendario();

    // The first tick comes at once and puts the clock in the caption; then every second.
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1);
    connect(&Timer1, &QTimer::timeout, this, &F_Calendario::Timer1_Timer);
    Timer1.start();
}

F_Calendario::~F_Calendario() {
    // Hiding the window takes the focus from a list box, which would rebuild the grid.
    ui->Mese->disconnect(this);
    ui->anno->disconnect(this);
    delete ui;
}

QString F_Calendario::Scegli(Contesto& c, QWidget* parent, Orologio orologio) {
    F_Calendario finestra(c, parent, std::move(orologio));
    if (finestra.exec() != QDialog::Accepted) {
        c.DataCalendario.clear();
    }
    return c.DataCalendario;
}

QDate F_Calendario::Oggi() const {
    return orologio_().date();
}

void F_Calendario::PreparaCalandario() {
    ui->anno->clear();
    ui->anno->addItems(AnniCalendario(Oggi()));
    ui->Mese->clear();
    ui->Mese->addItems(NomiMesi());
    // The lists offer their values; the boxes stay empty until a month is shown.
    ui->anno->setCurrentIndex(-1);
    ui->Mese->setCurrentIndex(-1);
}

void F_Calendario::CompilaCalendario() {
    const QDate oggi = Oggi();
    ui->oggi->setText(QString::number(oggi.day()));
    if (ui->anno->currentText().isEmpty()) {
        ImpostaTesto(ui->anno, QString::number(oggi.year()));
    }
    if (ui->Mese->currentText().isEmpty()) {
        ImpostaTesto(ui->Mese, NomeMese(oggi.month()));
    }

    griglia_ = CompilaGriglia(PrimoDelMese(ui->Mese->currentText(), ui->anno->currentText()),
                              LeggiData(ui->Datasel->text()));
    for (int k = 0; k <= PulsantiGiorno; ++k) {
        const CasellaCalendario& casella = griglia_.caselle[static_cast<std::size_t>(k)];
        QPushButton* pulsante = giorno(k);
        pulsante->setText(casella.testo);
        QFont carattere = pulsante->font();
        carattere.setPointSize(9);
        carattere.setBold(casella.grassetto);
        carattere.setUnderline(false);
        pulsante->setFont(carattere);
        pulsante->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                               " border: 1px solid #8c8c8c; }"
                                               " QPushButton:pressed { border: 2px inset #5a5a5a; }"
                                               " QPushButton:focus { border: 1px solid #1f4e8c; }")
                                    .arg(casella.sfondo.name()));
    }
}

void F_Calendario::MostraMese(MeseAnno m) {
    ImpostaTesto(ui->anno, QString::number(m.anno));
    ImpostaTesto(ui->Mese, NomeMese(m.mese));
    CompilaCalendario();
}

void F_Calendario::prec_Click() {
    MostraMese(
        MesePrecedente(MeseDelleCaselle(ui->Mese->currentText(), ui->anno->currentText(), Oggi())));
}

void F_Calendario::succ_Click() {
    MostraMese(
        MeseSuccessivo(MeseDelleCaselle(ui->Mese->currentText(), ui->anno->currentText(), Oggi())));
}

void F_Calendario::oggi_Click() {
    const QDate oggi = Oggi();
    MostraMese({oggi.month(), oggi.year()});
}

void F_Calendario::giorno_Click(int k) {
    if (giorno(k)->text().trimmed().isEmpty()) {
        if (VuotoVersoSuccessivo(k)) {
            succ_Click();
        } else {
            prec_Click();
        }
        return;
    }
    // The day of the month the grid shows, even when a different month has been typed into
    // the boxes since: the boxes are set back to it, so the date picked is the one clicked.
    const QDate scelta = GiornoDelPulsante(griglia_, k);
    ui->Datasel->setText(TestoData(scelta));
    MostraMese({scelta.month(), scelta.year()});
}

void F_Calendario::Command1_Click() {
    c_.DataCalendario = ui->Datasel->text();
    accept();
}

void F_Calendario::Command2_Click() {
    reject();
}

void F_Calendario::reject() {
    c_.DataCalendario.clear();
    QDialog::reject();
}

void F_Calendario::Timer1_Timer() {
    Timer1.setInterval(1000);
    setWindowTitle(orologio_().time().toString(QStringLiteral("HH:mm:ss")) +
                   QString(22, QLatin1Char(' ')));
}

void F_Calendario::keyPressEvent(QKeyEvent* evento) {
    // Enter in a list box chooses the typed month or year; it must not also press the
    // window's default button, the confirmation.
    const bool invio = PressioneInvio(evento);
    QWidget* fuoco = focusWidget();
    if (invio && fuoco &&
        (ui->Mese->isAncestorOf(fuoco) || ui->anno->isAncestorOf(fuoco) || fuoco == ui->Mese ||
         fuoco == ui->anno)) {
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void F_Calendario::paintEvent(QPaintEvent* evento) {
    QPainter pittore(this);
    pittore.fillRect(rect(), ColoreFinestra);
    pittore.drawPixmap(rect(), sfondo_);
    QDialog::paintEvent(evento);
}
