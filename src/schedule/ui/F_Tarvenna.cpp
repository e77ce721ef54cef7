#include "schedule/ui/F_Tarvenna.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <utility>

#include "archive/AccessoServer.h"
#include "archive/Archivio.h"
#include "archive/ErroriMotore.h"
#include "archive/Schema.h"
#include "archive/Variabili.h"
#include "archive/Versione.h"
#include "calendar/ui/F_Calendario.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/Dialoghi.h"
#include "core/OperazioneInCorso.h"
#include "core/UnaAllaVolta.h"
#include "core/ui/Ancore.h"
#include "core/ui/Finestre.h"
#include "output/EsportazioneExcel.h"
#include "output/Stampa.h"
#include "registry/ui/PannelloAnagrafiche.h"
#include "schedule/Apertura.h"
#include "schedule/FlussoCassa.h"
#include "schedule/MovimentiCsv.h"
#include "schedule/Scadenze.h"
#include "schedule/ui/CellaImporto.h"
#include "schedule/ui/F_FlussoCassa.h"
#include "schedule/ui/F_ImportaCsv.h"
#include "schedule/ui/F_Rate.h"
#include "schedule/ui/StampaScadenzario.h"
#include "ui_F_Tarvenna.h"

namespace {

const QString VarConAnteprima = QStringLiteral("F_Tarvenna_ConAnteprima");
const QString VarDiretta = QStringLiteral("F_Tarvenna_Diretta");
const QString VarOrdinaPerInserimento = QStringLiteral("F_Tarvenna_OrdinaPerInserimento");
const QString VarOrdinaPerData = QStringLiteral("F_Tarvenna_OrdinaPerData");
const QString VarVisualizzaSaldo = QStringLiteral("F_Tarvenna_VisualizzaSaldo");

// An operation on every movement shown found that another copy had changed them since the grid
// read its first rows: it is not done on a list the user has not seen.
const QString MessaggioSelezioneCambiata = QStringLiteral(
    "I movimenti visualizzati sono stati modificati da un'altra postazione: l'elenco è stato "
    "aggiornato. Ripetere l'operazione.");

const QString ChiaveDimensioni = QStringLiteral("F_Tarvenna/Dimensioni");
const QString ChiaveIngrandita = QStringLiteral("F_Tarvenna/Ingrandita");

// Grid columns are 20 twips wider than the entry box above them.
constexpr int MargineColonna = 1;

// Two option buttons that exclude each other but, unlike Qt's own groups, may both be clear (as on
// a first run, before the user picked either). A click on the chosen one keeps it chosen.
void Esclusivi(QRadioButton* a, QRadioButton* b) {
    for (auto [questo, altro] : {std::pair{a, b}, std::pair{b, a}}) {
        QObject::connect(questo, &QRadioButton::toggled, altro, [altro](bool scelto) {
            if (scelto) {
                altro->setChecked(false);
            }
        });
        QObject::connect(questo, &QRadioButton::clicked, questo, [questo] {
            if (!questo->isChecked()) {
                questo->setChecked(true);
            }
        });
    }
}

// The numeric value of the key box; 0 when it holds none.
qint64 ValoreIndice(const QString& testo) {
    return static_cast<qint64>(ValoreNumerico(testo));
}

// A text wider than its space is drawn in a smaller type, from the control's own size down
// (remembered at the first call, so that a shorter text grows back to it).
void AdattaCarattere(QWidget* controllo, const QString& testo, int spazio) {
    QFont carattere = controllo->font();
    if (!controllo->property("puntiDisegno").isValid()) {
        controllo->setProperty("puntiDisegno", carattere.pointSizeF());
    }
    carattere.setPointSizeF(controllo->property("puntiDisegno").toDouble());
    controllo->setFont(CarattereCheContiene(carattere, testo, spazio));
}

// A figure is shown whole or not at all: a box's text wider than the box is drawn smaller
// rather than losing its first digits.
void AdattaCarattere(QLineEdit* box) {
    // The frame and the box's own inner margins.
    AdattaCarattere(box, box->text(), box->contentsRect().width() - 6);
}

void MostraIntero(QLineEdit* box, const QString& testo) {
    box->setText(testo);
    AdattaCarattere(box);
    box->setToolTip(testo);
    box->setCursorPosition(0);
}

void RiempiLista(QComboBox* box, const QStringList& voci) {
    const QString testo = box->currentText();
    box->clear();
    box->addItems(voci);
    box->setEditText(testo);
}

}  // namespace

F_Tarvenna::F_Tarvenna(Contesto& contesto, QWidget* parent)
    : QWidget(parent), ui(new Ui::F_Tarvenna), c_(contesto), modello_(this) {
    ui->setupUi(this);
    ControlloStruttura = [this] { return CreaDB(c_, {}, true); };
    // The registry card lies over the grid while it is open.
    pannello_ = new PannelloAnagrafiche(c_, this);
    pannello_->move(130 / 15, 2420 / 15);
    pannello_->raise();
    ImpostaAspetto();
    Collega();
    PreparaScadenze();
}

F_Tarvenna::~F_Tarvenna() {
    delete ui;
}

void F_Tarvenna::ImpostaAspetto() {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // The form's size is the smallest: below it the controls would cover each other.
    setMinimumSize(size());

    ui->RigheArt->setModel(&modello_);
    // Rows not read yet are read before the grid draws them: as it scrolls, as it grows, and
    // when it asks for one all the same. Tied to the model, which goes before the grid does as
    // the window is destroyed.
    connect(ui->RigheArt->verticalScrollBar(), &QScrollBar::valueChanged, &modello_,
            [this] { LeggiRigheVisibili(); });
    connect(ui->RigheArt->verticalScrollBar(), &QScrollBar::rangeChanged, &modello_,
            [this] { LeggiRigheVisibili(); });
    connect(&modello_, &ModelloMovimenti::RigaMancante, &modello_,
            [this](int riga) { LeggiRighe(riga); });
    ui->RigheArt->verticalHeader()->setVisible(false);
    ui->RigheArt->verticalHeader()->setDefaultSectionSize(18);
    ui->RigheArt->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->RigheArt->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->RigheArt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->RigheArt->horizontalHeader()->setHighlightSections(false);

    // The filter dates are not filled on focus, only the due date of the entry row is.
    for (QWidget* box : std::initializer_list<QWidget*>{
             ui->DaData, ui->AData, ui->AnnoRif, ui->DataScadenza, ui->Descrizione, ui->CliFor,
             ui->Riferimento, ui->ModalitaPagamento, ui->Pagamento, ui->Incasso, ui->Stato,
             ui->RigheArt}) {
        box->installEventFilter(this);
    }
    for (QComboBox* box : {ui->CliFor, ui->ModalitaPagamento, ui->Stato}) {
        box->lineEdit()->installEventFilter(this);
    }
    ui->RigheArt->viewport()->installEventFilter(this);
    ui->AnnoRif->lineEdit()->installEventFilter(this);
    ui->AnnoRif->lineEdit()->setAlignment(Qt::AlignCenter);
    // What is typed in a list box stays as typed: no completion to a listed value (a new name
    // would be saved as an old one's), no case rewritten, and leaving the box or Enter is not a
    // pick from the list (only a real pick loads a registry card or refreshes).
    for (QComboBox* box : {ui->CliFor, ui->ModalitaPagamento, ui->Stato, ui->CliForRic,
                           ui->ModalitaPagamentoRic, ui->StatoRic, ui->Stato2, ui->AnnoRif}) {
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
        disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
    }
    // The customer/supplier filter offers the names holding what has been typed, anywhere in
    // them and in any letter case; picking one filters on it at once. Until one is picked the
    // box keeps what was typed, as the other filter boxes do.
    auto* nomi = new QCompleter(ui->CliForRic->model(), ui->CliForRic);
    nomi->setObjectName(QStringLiteral("CompletamentoCliForRic"));
    nomi->setFilterMode(Qt::MatchContains);
    nomi->setCaseSensitivity(Qt::CaseInsensitive);
    nomi->setCompletionMode(QCompleter::PopupCompletion);
    ui->CliForRic->setCompleter(nomi);
    connect(nomi, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& nome) {
                ui->CliForRic->setEditText(nome);
                Aggiorna();
            });
    // The style sheet hands each control it styles its parent's font, and the bands' group boxes
    // do not keep the window's: once polished, each control of the two bands still in the
    // application's font (none of its own from the form) gets the bands' Arial 9 bold.
    QFont bande(QStringLiteral("Arial"));
    bande.setPointSizeF(9);
    bande.setBold(true);
    for (QWidget* banda : {static_cast<QWidget*>(ui->Frame2), static_cast<QWidget*>(ui->Frame3)}) {
        QList<QWidget*> controlli = banda->findChildren<QWidget*>();
        controlli.prepend(banda);
        for (QWidget* controllo : controlli) {
            controllo->ensurePolished();
        }
        for (QWidget* controllo : controlli) {
            if (controllo->font() == QApplication::font()) {
                controllo->setFont(bande);
            }
        }
    }
    // The form holds whole point sizes only: the fractional ones are set here.
    const auto frazionario = [](std::initializer_list<QWidget*> controlli, double punti) {
        for (QWidget* controllo : controlli) {
            QFont f = controllo->font();
            f.setPointSizeF(punti);
            controllo->setFont(f);
        }
    };
    frazionario({ui->Cerca, ui->Text1, ui->Text2, ui->Text5}, 9.75);
    frazionario({ui->TotaleMovimenti, ui->Saldo, ui->TotalePagamenti, ui->TotaleIncassi}, 9.75);
    frazionario({ui->CL, ui->cdata, ui->cl2, ui->Command16, ui->Ins}, 8.25);
    // A whole date text fits the due-date box, so its first digit never scrolls out of sight.
    QFont data = ui->DataScadenza->font();
    data.setLetterSpacing(QFont::PercentageSpacing, 94);
    ui->DataScadenza->setFont(data);

    SuggerimentiSoloSeAttivi(this);
    // The progress bar is the export's: shown while one runs, not an empty box while idle.
    ui->ProgressBar->setVisible(false);
    // The amount cells and boxes, like the totals, show a large figure whole: a movement of
    // 1.234.567,50 read "234.567,50" in a box or column of its width.
    for (int colonna : {ModelloMovimenti::ColPagamento, ModelloMovimenti::ColIncasso}) {
        ui->RigheArt->setItemDelegateForColumn(colonna, new CellaImporto(ui->RigheArt));
    }
    for (QLineEdit* box : {ui->Pagamento, ui->Incasso}) {
        connect(box, &QLineEdit::textChanged, box, [box] {
            AdattaCarattere(box);
            box->setToolTip(box->text());
        });
    }
    Esclusivi(ui->OrdinaPerInserimento, ui->OrdinaPerData);
    Esclusivi(ui->ConAnteprima, ui->Diretta);

    // Open, closed, or both: the closed box's third state.
    ui->Chiusi->setTristate(true);
    ui->Chiusi->setToolTip(QStringLiteral(
        "Vuota: movimenti aperti; spuntata: chiusi; a metà (Tutti): aperti e chiusi, i chiusi in "
        "grigio"));
    // A heading's click sorts by its column; the view's own sorting stays off, the archive's
    // query sorts.
    ui->RigheArt->horizontalHeader()->setSectionsClickable(true);
    ui->RigheArt->horizontalHeader()->setSortIndicatorShown(false);

    ui->TestoRicerca->addAction(QIcon(QStringLiteral(":/icone/principale-cerca.svg")),
                                QLineEdit::LeadingPosition);
    ui->TestoRicerca->installEventFilter(this);
    // The grid narrows once the typing pauses, not at every letter: at a million movements each
    // refresh reads the archive afresh.
    ritardoRicerca_.setSingleShot(true);
    ritardoRicerca_.setInterval(RitardoRicercaMs);
    AncoraControlli();
}

// A larger window gives its room to the grid and to the notice above it, the description and
// customer columns first; every other control keeps its place by its corner of the window. A
// control not named here stays by the top left corner of its frame.
void F_Tarvenna::AncoraControlli() {
    using A = Ancore;
    ancore_ = new Ancore(this);
    const int tutti = A::Sinistra | A::Destra | A::Alto | A::Basso;
    // The filter band across the top: the filter by the left corner, the buttons, the balance
    // option and the count by the right one.
    ancore_->Ancora(ui->Frame2, A::Sinistra | A::Destra | A::Alto);
    for (QWidget* c : {ui->Frame10, ui->Frame11, ui->Frame12}) {
        ancore_->Ancora(c, A::Destra | A::Alto);
    }
    ancore_->Ancora(ui->Frame3, tutti);
    ancore_->Ancora(ui->AvvisoScadenze, A::Sinistra | A::Destra | A::Alto);
    ancore_->Ancora(ui->TestoAvvisoScadenze, A::Sinistra | A::Destra | A::Alto);
    for (QWidget* c : {ui->MostraScadenze, ui->ChiudiAvvisoScadenze}) {
        ancore_->Ancora(c, A::Destra | A::Alto);
    }
    // The entry row stands over the grid's columns, whose widths follow its boxes.
    ancore_->Riga({{ui->DataScadenza, 0, 0},
                   {ui->Descrizione, ui->Descrizione->width(), 2},
                   {ui->CliFor, ui->CliFor->width(), 2},
                   {ui->Riferimento, 0, 1},
                   {ui->ModalitaPagamento, 0, 1},
                   {ui->Pagamento, 0, 0},
                   {ui->Incasso, 0, 0},
                   {ui->Stato, 0, 1},
                   {ui->Chiuso, 0, 0},
                   {ui->Ins, 0, 0}},
                  600);
    ancore_->Ancora(ui->RigheArt, tutti);
    // Under the grid: the totals band, the buttons on the left and those on the right.
    ancore_->Ancora(ui->Frame5, A::Sinistra | A::Destra | A::Basso);
    for (QWidget* c :
         {ui->Text5, ui->Saldo, ui->Text1, ui->TotalePagamenti, ui->Text2, ui->TotaleIncassi}) {
        ancore_->Ancora(c, A::Destra | A::Alto);
    }
    for (QWidget* c :
         std::initializer_list<QWidget*>{ui->Command3, ui->Cancella, ui->Command17, ui->Command4,
                                         ui->Stato2, ui->ImportaFatture, ui->Allegati}) {
        ancore_->Ancora(c, A::Sinistra | A::Basso);
    }
    for (QWidget* c : std::initializer_list<QWidget*>{ui->Frame1, ui->Text4, ui->Shape2,
                                                      ui->ConAnteprima, ui->Diretta, ui->Command2,
                                                      ui->Command1, ui->Disconnetti, ui->Fine}) {
        ancore_->Ancora(c, A::Destra | A::Basso);
    }
}

void F_Tarvenna::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    if (ancore_ == nullptr) {
        return;
    }
    ancore_->Applica();
    DimensionaGriglia();
    QLabel* testo = ui->TestoAvvisoScadenze;
    if (!testo->text().isEmpty()) {
        AdattaCarattere(testo, testo->text(), testo->width() - 4);
    }
}

// The size of the window is the user's own, kept on this computer for the next opening; a
// maximised window opens maximised again.
void F_Tarvenna::RipristinaDimensioni() {
    if (c_.FileImpostazioniUtente.isEmpty()) {
        return;
    }
    const QSettings impostazioni(c_.FileImpostazioniUtente, QSettings::IniFormat);
    QSize dimensioni = impostazioni.value(ChiaveDimensioni).toSize();
    if (dimensioni.isValid()) {
        // A size kept on a larger screen, or a smaller one than the form's, is brought within.
        if (const QScreen* schermo = screen()) {
            dimensioni = dimensioni.boundedTo(schermo->availableGeometry().size());
        }
        resize(dimensioni.expandedTo(minimumSize()));
    }
    if (impostazioni.value(ChiaveIngrandita).toBool()) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void F_Tarvenna::MemorizzaDimensioni() {
    if (c_.FileImpostazioniUtente.isEmpty()) {
        return;
    }
    QSettings impostazioni(c_.FileImpostazioniUtente, QSettings::IniFormat);
    const bool ingrandita = isMaximized();
    const QSize normale = ingrandita ? normalGeometry().size() : size();
    if (normale.isValid() && !normale.isEmpty()) {
        impostazioni.setValue(ChiaveDimensioni, normale);
    }
    impostazioni.setValue(ChiaveIngrandita, ingrandita);
}

void F_Tarvenna::Collega() {
    // Filter bar: which actions refresh at once and which only change the filter.
    const std::pair<QPushButton*, int> mesi[] = {
        {ui->Gennaio, 1},   {ui->Febbraio, 2}, {ui->Marzo, 3},     {ui->Aprile, 4},
        {ui->Maggio, 5},    {ui->Giugno, 6},   {ui->Luglio, 7},    {ui->Agosto, 8},
        {ui->Settembre, 9}, {ui->Ottobre, 10}, {ui->Novembre, 11}, {ui->Dicembre, 12}};
    for (const auto& [pulsante, mese] : mesi) {
        connect(pulsante, &QPushButton::clicked, this,
                [this, mese = mese] { Periodo_(PeriodoMese(mese, ui->AnnoRif->currentText())); });
    }
    const std::pair<QPushButton*, int> trimestri[] = {{ui->PrimoTrimestre, 1},
                                                      {ui->SecondoTrimestre, 2},
                                                      {ui->TerzoTrimestre, 3},
                                                      {ui->QuartoTrimestre, 4}};
    for (const auto& [pulsante, trimestre] : trimestri) {
        connect(pulsante, &QPushButton::clicked, this, [this, trimestre = trimestre] {
            Periodo_(PeriodoTrimestre(trimestre, ui->AnnoRif->currentText()));
        });
    }
    connect(ui->AnnoRif, &QComboBox::activated, this, [this] { Aggiorna(); });
    connect(ui->cdata, &QPushButton::clicked, this, [this] {
        ui->AnnoRif->setEditText(QString());
        Aggiorna();
    });
    connect(ui->CL, &QPushButton::clicked, this, [this] {
        ui->DaData->clear();
        ui->AData->clear();
        Aggiorna();
    });
    connect(ui->cl2, &QPushButton::clicked, this, [this] {
        ui->CliForRic->setEditText(QString());
        ui->ModalitaPagamentoRic->setEditText(QString());
        ui->StatoRic->setEditText(QString());
    });
    connect(ui->Command16, &QPushButton::clicked, this, [this] {
        ui->DaData->clear();
        ui->AData->clear();
        ui->AnnoRif->setEditText(QString());
        ui->cl2->click();
        ui->TestoRicerca->clear();
        Aggiorna();
    });
    connect(ui->Cerca, &QToolButton::clicked, this, [this] { Aggiorna(); });
    connect(ui->TestoRicerca, &QLineEdit::textEdited, this, [this] { ritardoRicerca_.start(); });
    connect(ui->TestoRicerca, &QLineEdit::returnPressed, this, [this] { Aggiorna(); });
    connect(&ritardoRicerca_, &QTimer::timeout, this, [this] {
        // A search typed just before an operation waits for its end: the grid's rows do not
        // change under an export or a bulk change that is working through them.
        if (cambioInCorso_) {
            ritardoRicerca_.start();
            return;
        }
        Aggiorna();
    });
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        ui->TestoRicerca->setFocus(Qt::ShortcutFocusReason);
        ui->TestoRicerca->selectAll();
    });
    for (QCheckBox* box : {ui->SoloIncassi, ui->SoloPagamenti}) {
        connect(box, &QCheckBox::clicked, this, [this] { Aggiorna(); });
    }
    connect(ui->Chiusi, &QCheckBox::clicked, this, [this] {
        // Open, closed, both, and round again: the first click still shows the closed ones, as it
        // always has. The box has already taken its own next state; the one before is read back.
        const Qt::CheckState dopoQt = ui->Chiusi->checkState();
        const Qt::CheckState prima = dopoQt == Qt::Unchecked          ? Qt::Checked
                                     : dopoQt == Qt::PartiallyChecked ? Qt::Unchecked
                                                                      : Qt::PartiallyChecked;
        ImpostaChiusi(prima == Qt::Unchecked ? Qt::Checked
                      : prima == Qt::Checked ? Qt::PartiallyChecked
                                             : Qt::Unchecked);
        Aggiorna();
    });
    connect(ui->Chiusi, &QCheckBox::stateChanged, this, [this] {
        ui->Chiusi->setText(ui->Chiusi->checkState() == Qt::PartiallyChecked
                                ? QStringLiteral("Tutti")
                                : QStringLiteral("Chiusi"));
    });
    connect(ui->RigheArt->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int sezione) { OrdinaPerColonna(sezione); });
    for (QRadioButton* opzione : {ui->OrdinaPerInserimento, ui->OrdinaPerData}) {
        connect(opzione, &QRadioButton::clicked, this, [this] {
            // The stored order again, in place of a heading clicked before.
            colonnaOrdine_ = Filtro::Colonna::Nessuna;
            ui->RigheArt->horizontalHeader()->setSortIndicatorShown(false);
            MemorizzaOrdinamento();
            Aggiorna();
        });
    }
    for (QRadioButton* opzione : {ui->ConAnteprima, ui->Diretta}) {
        connect(opzione, &QRadioButton::clicked, this, [this] { MemorizzaStampa(); });
    }
    connect(ui->Command1, &QToolButton::clicked, this, [this] { Command1_Click(); });
    connect(ui->VisualizzaSaldo, &QCheckBox::clicked, this, [this] {
        // Not worth stopping for: the option is shown as chosen either way.
        ScriviVariabile(
            c_, VarVisualizzaSaldo,
            ui->VisualizzaSaldo->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        NascondiVisualizzaSaldo();
    });

    // Grid.
    connect(ui->RigheArt, &QTableView::clicked, this, [this] { RigheArt_Click(); });
    connect(ui->RigheArt->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!ingressoGriglia_) {
            RigheArt_Click();
        }
    });

    // Entry row and the buttons under the grid.
    connect(ui->Ins, &QPushButton::clicked, this, [this] { Ins_Click(); });
    connect(ui->Command3, &QToolButton::clicked, this, [this] { Command3_Click(); });
    connect(ui->Cancella, &QToolButton::clicked, this, [this] { Cancella_Click(); });
    connect(ui->Command17, &QToolButton::clicked, this, [this] { Command17_Click(); });
    connect(ui->Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

    connect(ui->EsportaExcel, &QToolButton::clicked, this, [this] { EsportaExcel_Click(); });
    // The arrow beside the export offers the file for the accountant and the way back in.
    auto* menuEsporta = new QMenu(ui->EsportaExcel);
    QAction* xlsx = menuEsporta->addAction(QStringLiteral("Esporta in Excel (.xlsx)"));
    connect(xlsx, &QAction::triggered, this, [this] { EsportaExcel_Click(); });
    QAction* csv = menuEsporta->addAction(QStringLiteral("Esporta in CSV (separato da ;)..."));
    csv->setObjectName(QStringLiteral("EsportaCsv"));
    connect(csv, &QAction::triggered, this, [this] { EsportaCsv_Click(); });
    menuEsporta->addSeparator();
    QAction* importa = menuEsporta->addAction(QStringLiteral("Importa movimenti da CSV..."));
    importa->setObjectName(QStringLiteral("ImportaCsv"));
    connect(importa, &QAction::triggered, this, [this] { ImportaCsv_Click(); });
    ui->EsportaExcel->setMenu(menuEsporta);
    ui->EsportaExcel->setPopupMode(QToolButton::MenuButtonPopup);

    // Registry card.
    connect(ui->Command5, &QToolButton::clicked, this, [this] { Command5_Click(); });
    connect(pannello_, &PannelloAnagrafiche::Chiuso, this, [this] { PannelloChiuso(); });
    connect(ui->CliFor, &QComboBox::activated, this,
            [this] { pannello_->CaricaDaCliFor(ui->CliFor->currentText()); });

    connect(ui->PConfigurazione, &QToolButton::clicked, this, [this] {
        if (ApriConfigurazione) {
            ApriConfigurazione();
        }
    });
    connect(ui->Command2, &QPushButton::clicked, this, [this] {
        if (ApriSelezioneStampante) {
            ApriSelezioneStampante();
        }
    });

    // Exits.
    connect(ui->Disconnetti, &QToolButton::clicked, this, [this] { close(); });
    connect(ui->Fine, &QToolButton::clicked, this, [this] {
        MemorizzaDimensioni();
        if (c_.Termina) {
            c_.Termina(EXIT_SUCCESS);
        } else {
            QApplication::quit();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Load

F_Tarvenna::EsitoCaricamento F_Tarvenna::CreaArchivio() {
    const EsitoControllo esito = ControlloStruttura();
    if (!esito.errore.ok()) {
        c_.dialoghi->Messaggio(MessaggioErrore(esito.errore), Icona::Errore);
        return EsitoCaricamento::Fallita;
    }
    c_.dialoghi->Messaggio(QStringLiteral("ESEGUITA CREAZIONE DATABASE"), Icona::Informazione);
    // An archive newer than the program ends it.
    if (ControllaVersione(c_, c_.VersioneProgramma, [this] { return ControlloStruttura(); }) ==
        EsitoVersione::PiuRecente) {
        return Termina(EXIT_FAILURE);
    }
    return EsitoCaricamento::DaRicaricare;
}

F_Tarvenna::EsitoCaricamento F_Tarvenna::Termina(int codice) {
    if (c_.Termina) {
        c_.Termina(codice);
    }
    return EsitoCaricamento::Terminata;
}

F_Tarvenna::EsitoCaricamento F_Tarvenna::Form_Load() {
    // Coming back from the configuration window is the same opening of the archive: its
    // due-soon notice has been shown already.
    const bool nuovaApertura = !c_.RitornoDaConfigurazione;
    RipristinaDimensioni();
    CentraFinestra(this);
    QString titolo = QStringLiteral("Tarvenna Ver.") + c_.VersioneProgramma;
    if (c_.PercorsoArchivio.startsWith(QStringLiteral("\\\\"))) {
        titolo += QStringLiteral(" (Net)");
    }
    // On a server the user sees where the data is, and as whom it is reached.
    if (const QString luogo = LuogoArchivio(c_.PercorsoArchivio); !luogo.isEmpty()) {
        titolo += QStringLiteral(" (server %1)").arg(luogo);
    }
    setWindowTitle(titolo);
    CaricaAnnoRif();

    // The steps that read the archive, in their order and under one wait for a busy archive:
    // a missing archive is created and the load starts afresh.
    const RisultatoApertura apertura = ApriScadenzario(c_, ControlloStruttura);
    switch (apertura.esito) {
        case EsitoApertura::Aperta:
            break;
        case EsitoApertura::CreaArchivio:
            return CreaArchivio();
        case EsitoApertura::Abbandonata:
            c_.dialoghi->Messaggio(MessaggioErrore(apertura.errore), Icona::Errore);
            return EsitoCaricamento::Fallita;
        case EsitoApertura::PasswordRifiutata:
            return Termina(EXIT_SUCCESS);
        case EsitoApertura::PiuRecente:
            return Termina(EXIT_FAILURE);
    }

    RipristinaOpzioni();
    ui->ProgressBar->setValue(0);
    // Read before the first refresh, which colours the grid by it.
    giorniPreavviso_ = GiorniPreavviso(c_);
    Aggiorna();
    DimensionaGriglia();
    CaricaCombo();
    if (nuovaApertura) {
        AvvisoScadenze();
    }
    // What the user types first is a movement: the window opens with its due date ready.
    FuocoSullaData();
    return EsitoCaricamento::Aperta;
}

void F_Tarvenna::RipristinaOpzioni() {
    ui->ConAnteprima->setChecked(true);
    ui->ConAnteprima->setChecked(LeggiVariabileBooleana(c_, VarConAnteprima));
    ui->Diretta->setChecked(LeggiVariabileBooleana(c_, VarDiretta));

    ui->OrdinaPerData->setChecked(true);
    ui->OrdinaPerInserimento->setChecked(LeggiVariabileBooleana(c_, VarOrdinaPerInserimento));
    ui->OrdinaPerData->setChecked(LeggiVariabileBooleana(c_, VarOrdinaPerData));

    ui->VisualizzaSaldo->setChecked(
        static_cast<int>(ValoreNumerico(LeggiVariabile(c_, VarVisualizzaSaldo))) != 0);
    NascondiVisualizzaSaldo();
}

void F_Tarvenna::MemorizzaOrdinamento() {
    // A failed write does not stop the refresh: the option stays as chosen for this run.
    ScriviVariabileBooleana(c_, VarOrdinaPerData, ui->OrdinaPerData->isChecked());
    ScriviVariabileBooleana(c_, VarOrdinaPerInserimento, ui->OrdinaPerInserimento->isChecked());
}

void F_Tarvenna::Command1_Click() {
    // The printout processes events between its pages.
    const OperazioneInCorso operazione(c_);
    if (!ui->Diretta->isChecked() && !ui->ConAnteprima->isChecked()) {
        ui->ConAnteprima->setChecked(true);
    }
    if (!ui->OrdinaPerData->isChecked() && !ui->OrdinaPerInserimento->isChecked()) {
        ui->OrdinaPerData->setChecked(true);
    }
    IntestazioneAzienda azienda;
    if (const ErroreDB e = LeggiIntestazioneAzienda(c_, azienda); !e.ok()) {
        AvvisaErrore(e);
        return;
    }
    // The filter boxes as they stand now, as the report has always read them.
    const RichiestaReport richiesta =
        RichiestaStampa(c_, LeggiFiltro(), ui->VisualizzaSaldo->isChecked(), azienda);
    StampaScadenzario stampa(c_, this);
    stampa.Esegui(richiesta, ui->Diretta->isChecked() ? StampaScadenzario::Destinazione::Stampante
                                                      : StampaScadenzario::Destinazione::Anteprima);
}

void F_Tarvenna::MemorizzaStampa() {
    ScriviVariabileBooleana(c_, VarConAnteprima, ui->ConAnteprima->isChecked());
    ScriviVariabileBooleana(c_, VarDiretta, ui->Diretta->isChecked());
}

QString F_Tarvenna::ScegliData() {
    return F_Calendario::Scegli(c_, this);
}

// ---------------------------------------------------------------------------------------------
// Filter, grid and totals

Filtro F_Tarvenna::LeggiFiltro() const {
    Filtro f;
    f.DaData = ui->DaData->text();
    f.AData = ui->AData->text();
    f.AnnoRif = ui->AnnoRif->currentText();
    f.CliFor = ui->CliForRic->currentText();
    f.ModalitaPagamento = ui->ModalitaPagamentoRic->currentText();
    f.Stato = ui->StatoRic->currentText();
    f.SoloIncassi = ui->SoloIncassi->isChecked();
    f.SoloPagamenti = ui->SoloPagamenti->isChecked();
    f.Chiusi = ui->Chiusi->checkState() == Qt::Checked;
    f.ApertiEChiusi = ui->Chiusi->checkState() == Qt::PartiallyChecked;
    f.Ricerca = ui->TestoRicerca->text();
    f.colonnaOrdine = colonnaOrdine_;
    f.decrescente = decrescente_;
    f.ordine = ui->OrdinaPerData->isChecked() ? Filtro::Ordine::Data : Filtro::Ordine::Inserimento;
    return f;
}

void F_Tarvenna::ImpostaChiusi(Qt::CheckState stato) {
    ui->Chiusi->setCheckState(stato);
}

void F_Tarvenna::OrdinaPerColonna(int sezione) {
    static const std::pair<int, Filtro::Colonna> colonne[] = {
        {ModelloMovimenti::ColData, Filtro::Colonna::DataScadenza},
        {ModelloMovimenti::ColDescrizione, Filtro::Colonna::Descrizione},
        {ModelloMovimenti::ColCliFor, Filtro::Colonna::CliFor},
        {ModelloMovimenti::ColRiferimento, Filtro::Colonna::Riferimento},
        {ModelloMovimenti::ColModalita, Filtro::Colonna::ModalitaPagamento},
        {ModelloMovimenti::ColPagamento, Filtro::Colonna::Pagamento},
        {ModelloMovimenti::ColIncasso, Filtro::Colonna::Incasso},
        {ModelloMovimenti::ColStato, Filtro::Colonna::Stato}};
    const auto trovata = std::find_if(std::begin(colonne), std::end(colonne),
                                      [sezione](const auto& c) { return c.first == sezione; });
    if (trovata == std::end(colonne)) {
        return;
    }
    // A second click on the same heading turns the order round.
    decrescente_ = trovata->second == colonnaOrdine_ ? !decrescente_ : false;
    colonnaOrdine_ = trovata->second;
    QHeaderView* testata = ui->RigheArt->horizontalHeader();
    testata->setSortIndicatorShown(true);
    testata->setSortIndicator(sezione, decrescente_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The rows shown are put in order where they are: the selection, its count and its totals
    // do not change, and nothing held is read again (the rows not read yet are read first).
    if (!LeggiTutte()) {
        return;
    }
    filtroMostrato_.colonnaOrdine = colonnaOrdine_;
    filtroMostrato_.decrescente = decrescente_;
    modello_.Ordina(colonnaOrdine_, decrescente_);
}

void F_Tarvenna::Periodo_(const Periodo& periodo) {
    ui->DaData->setText(periodo.DaData);
    ui->AData->setText(periodo.AData);
    Aggiorna();
}

void F_Tarvenna::CaricaAnnoRif() {
    ui->AnnoRif->clear();
    ui->AnnoRif->addItems(AnniRiferimento());
    ui->AnnoRif->setEditText(QString::number(QDate::currentDate().year()));
}

void F_Tarvenna::Aggiorna() {
    AggiornaGriglia(LeggiFiltro());
}

void F_Tarvenna::AggiornaGriglia(const Filtro& filtro) {
    // Whatever refreshes now reads the search as it stands: a pause still pending is spent.
    ritardoRicerca_.stop();
    // The grid, its count and its totals come from one reading of the archive, so they always
    // describe the same movements, even while another copy of the program is saving.
    RigheMovimenti righe;
    Totali totali;
    filtroMostrato_ = filtro;
    // A heading's order is put on the rows once read, in memory: at half a million rows the
    // archive's own sort of a text column costs seconds, the rows' a fraction of that.
    Filtro lettura = filtro;
    lettura.colonnaOrdine = Filtro::Colonna::Nessuna;
    ErroreDB e;
    bool completa = true;
    if (filtro.colonnaOrdine == Filtro::Colonna::Nessuna) {
        // The first rows only, with the count and totals of all, when the archive can tell them:
        // the others are read as the grid comes to show them.
        e = ApriSelezione(c_, lettura, modello_.RighePerPagina(), righe, totali, completa);
    } else {
        e = CaricaSelezione(c_, lettura, righe, totali);
        righe.Ordina(filtro.colonnaOrdine, filtro.decrescente);
    }
    // The refill also clears the highlighted row.
    if (e.ok() && !completa) {
        modello_.ImpostaPrime(c_, lettura, std::move(righe), totali);
    } else {
        modello_.Imposta(std::move(righe));
    }
    modello_.ImpostaGrigioChiusi(filtro.ApertiEChiusi);
    modello_.ImpostaScadenze(QDate::currentDate(), giorniPreavviso_);
    DimensionaGriglia();
    grigliaLetta_ = e.ok();
    if (!e.ok()) {
        // An empty grid must not pass for an empty selection; the totals keep what they showed.
        AvvisaErrore(e);
        return;
    }
    totaliMostrati_.Imposta(totali);
    MostraTotali(totali);
    SeguiAvvisoScadenze();
}

void F_Tarvenna::MostraTotali(const Totali& totali) {
    MostraIntero(ui->TotaleMovimenti, totali.TotaleMovimenti);
    MostraIntero(ui->TotaleIncassi, totali.TotaleIncassi);
    MostraIntero(ui->TotalePagamenti, totali.TotalePagamenti);
    MostraIntero(ui->Saldo, totali.Saldo);
    // The two totals side by side read as a pair: when either must shrink, both take its type.
    QFont coppia = ui->TotaleIncassi->font();
    if (ui->TotalePagamenti->font().pointSizeF() < coppia.pointSizeF()) {
        coppia = ui->TotalePagamenti->font();
    }
    ui->TotaleIncassi->setFont(coppia);
    ui->TotalePagamenti->setFont(coppia);
}

qsizetype F_Tarvenna::RiportaCambio(const QList<qint64>& tolte, const QList<qint64>& lette,
                                    const RigheMovimenti& come) {
    // A grid that the last refresh could not fill, or filter boxes changed since it (typed dates,
    // a search still pausing), are refreshed whole, as every save has done: the grid then shows
    // what the boxes say. So is a grid still to read some of its rows when a movement taken out
    // is not among those it holds: whether the selection counted it cannot be told.
    const auto nonTenuta = [&] {
        return !modello_.Completa() && std::any_of(tolte.cbegin(), tolte.cend(), [&](qint64 k) {
            return k > 0 && modello_.Righe().Trova(k, filtroMostrato_, &come) < 0;
        });
    };
    if (!grigliaLetta_ || LeggiFiltro() != filtroMostrato_ || nonTenuta()) {
        Aggiorna();
        RigheMovimenti mostrate;
        if (!grigliaLetta_ || !RileggiMovimenti(c_, filtroMostrato_, lette, mostrate).ok()) {
            return -1;
        }
        return lette.size() - mostrate.size();
    }
    // The grid stays where the user was looking: the movement at its top stays there, unless the
    // grid stood at its very start, where a new movement at the top is to be seen.
    QTableView* g = ui->RigheArt;
    const bool scorsa = g->verticalScrollBar()->value() > 0;
    int cima = g->rowAt(0);
    const QMetaObject::Connection tolta =
        connect(&modello_, &QAbstractItemModel::rowsRemoved, this,
                [&cima](const QModelIndex&, int riga, int) { cima -= riga < cima ? 1 : 0; });
    const QMetaObject::Connection messa = connect(
        &modello_, &QAbstractItemModel::rowsInserted, this,
        [&cima](const QModelIndex&, int riga, int) { cima += cima >= 0 && riga <= cima ? 1 : 0; });
    qsizetype fuori = 0;
    ErroreDB e;
    {
        // The current row the view moves off a row taken out is no row the user picked: nothing
        // is loaded into the entry row.
        const QScopedValueRollback ingresso(ingressoGriglia_, true);
        e = AggiornaDalCambio(c_, filtroMostrato_, tolte, lette, come, modello_, totaliMostrati_,
                              fuori);
    }
    disconnect(tolta);
    disconnect(messa);
    // A view in single selection selects the row it moves on to off one taken out: painted in
    // the highlight's blue it would pass for the row loaded, and the entry row is empty.
    g->selectionModel()->clearSelection();
    if (!e.ok()) {
        // The change is stored; only its reading failed. The whole refresh tells why, or
        // succeeds where this could not.
        Aggiorna();
        return -1;
    }
    if (scorsa && cima >= 0 && cima < modello_.rowCount()) {
        g->scrollTo(modello_.index(cima, ModelloMovimenti::ColData),
                    QAbstractItemView::PositionAtTop);
    }
    MostraTotali(totaliMostrati_.Valore());
    SeguiAvvisoScadenze();
    return fuori;
}

void F_Tarvenna::LeggiRigheVisibili() {
    if (modello_.Completa()) {
        return;
    }
    const QTableView* g = ui->RigheArt;
    int ultima = g->rowAt(g->viewport()->height() - 1);
    if (ultima < 0) {
        ultima = modello_.rowCount() - 1;
    }
    if (ultima >= modello_.Righe().size()) {
        LeggiRighe(ultima);
    }
}

bool F_Tarvenna::LeggiRighe(int riga) {
    // A reading that waits for a busy archive lets the grid scroll on: the reading under way
    // reads on to where it asked, and the grid asks again once it ends.
    if (letturaRighe_) {
        return false;
    }
    bool lette = false;
    const qsizetype tenute = modello_.Righe().size();
    {
        const QScopedValueRollback inCorso(letturaRighe_, true);
        ErroreDB e;
        switch (modello_.CaricaFino(riga, &e)) {
            case ModelloMovimenti::EsitoLettura::Letta:
                lette = true;
                break;
            case ModelloMovimenti::EsitoLettura::Cambiata:
                // Another copy changed the selection since its first rows were read: these rows
                // are not shown beside those, the whole is read afresh.
                AggiornaGriglia(filtroMostrato_);
                break;
            case ModelloMovimenti::EsitoLettura::Fallita:
                AvvisaErrore(e);
                break;
        }
    }
    // The grid may have moved on while the archive was waited for.
    if (lette && modello_.Righe().size() > tenute) {
        LeggiRigheVisibili();
    }
    return lette && riga < modello_.Righe().size();
}

bool F_Tarvenna::LeggiTutte() {
    ErroreDB e;
    switch (modello_.CaricaTutte(&e)) {
        case ModelloMovimenti::EsitoLettura::Letta:
            return true;
        case ModelloMovimenti::EsitoLettura::Cambiata:
            AggiornaGriglia(filtroMostrato_);
            c_.dialoghi->Messaggio(MessaggioSelezioneCambiata, Icona::Informazione);
            return false;
        case ModelloMovimenti::EsitoLettura::Fallita:
            AvvisaErrore(e);
            return false;
    }
    return false;
}

// The keys of the movements the grid shows: what a bulk operation may touch.
QList<qint64> F_Tarvenna::ChiaviMostrate() const {
    QList<qint64> chiavi;
    const RigheMovimenti& righe = modello_.Righe();
    chiavi.reserve(righe.size());
    for (qsizetype i = 0; i < righe.size(); ++i) {
        chiavi.append(righe.Indice(i));
    }
    return chiavi;
}

void F_Tarvenna::DimensionaGriglia() {
    QTableView* g = ui->RigheArt;
    g->setColumnHidden(ModelloMovimenti::ColIndice, true);
    g->setColumnHidden(ModelloMovimenti::ColChiuso, true);
    const std::pair<int, QWidget*> colonne[] = {
        {ModelloMovimenti::ColData, ui->DataScadenza},
        {ModelloMovimenti::ColDescrizione, ui->Descrizione},
        {ModelloMovimenti::ColCliFor, ui->CliFor},
        {ModelloMovimenti::ColRiferimento, ui->Riferimento},
        {ModelloMovimenti::ColModalita, ui->ModalitaPagamento},
        {ModelloMovimenti::ColPagamento, ui->Pagamento},
        {ModelloMovimenti::ColIncasso, ui->Incasso},
        {ModelloMovimenti::ColStato, ui->Stato}};
    for (const auto& [colonna, box] : colonne) {
        g->setColumnWidth(colonna, box->width() + MargineColonna);
    }
}

void F_Tarvenna::NascondiVisualizzaSaldo() {
    const bool visibile = ui->VisualizzaSaldo->isChecked();
    ui->Saldo->setVisible(visibile);
    ui->Text5->setVisible(visibile);
}

void F_Tarvenna::TogliEvidenziata() {
    if (ui->RigheArt->currentIndex().isValid()) {
        modello_.ImpostaEvidenziata(-1);
        // The view paints its selection in the same light blue: the row stays current, unpainted.
        ui->RigheArt->selectionModel()->clearSelection();
    }
}

void F_Tarvenna::RigheArt_Click() {
    const QModelIndex corrente = ui->RigheArt->currentIndex();
    if (!corrente.isValid()) {
        return;
    }
    const int riga = corrente.row();
    // A row reached by a key (Ctrl+End) may not have been read yet.
    if (riga < 0 || (riga >= modello_.Righe().size() && !LeggiRighe(riga))) {
        return;
    }
    const RigheMovimenti& righe = modello_.Righe();
    if (riga >= righe.size()) {
        return;
    }
    modello_.ImpostaEvidenziata(riga);
    caricata_.clear();
    caricata_.Aggiungi(righe, riga);
    const RigaMovimento r = righe.Riga(riga);
    ui->Indice->setEditText(QString::number(r.Indice));
    ui->DataScadenza->setText(r.DataScadenza);
    ui->Descrizione->setText(r.Descrizione);
    ui->CliFor->setEditText(r.CliFor);
    ui->Riferimento->setText(r.Riferimento);
    ui->ModalitaPagamento->setEditText(r.ModalitaPagamento);
    ui->Pagamento->setText(r.Pagamento);
    ui->Incasso->setText(r.Incasso);
    ui->Stato->setEditText(r.Stato);
    ui->Chiuso->setChecked(r.Chiuso == 1);
}

// ---------------------------------------------------------------------------------------------
// Entry row and operations

void F_Tarvenna::CaricaCombo() {
    const QStringList stati = ElencoStati(c_);
    for (QComboBox* box : {ui->Stato, ui->StatoRic, ui->Stato2}) {
        RiempiLista(box, stati);
    }
    const QStringList modalita = ElencoModalitaPagamento(c_);
    for (QComboBox* box : {ui->ModalitaPagamento, ui->ModalitaPagamentoRic}) {
        RiempiLista(box, modalita);
    }
    CaricaCliFor();
}

void F_Tarvenna::CaricaCliFor() {
    const QStringList nomi = ElencoCliFor(c_);
    for (QComboBox* box : {ui->CliFor, ui->CliForRic}) {
        RiempiLista(box, nomi);
    }
}

void F_Tarvenna::PulisciCampi() {
    caricata_.clear();
    ui->Indice->setEditText(QString());
    ui->DataScadenza->clear();
    ui->Descrizione->clear();
    ui->CliFor->setEditText(QString());
    ui->Riferimento->clear();
    ui->ModalitaPagamento->setEditText(QString());
    ui->Stato->setEditText(QString());
    ui->Pagamento->clear();
    ui->Incasso->clear();
    ui->Chiuso->setChecked(false);
}

bool F_Tarvenna::controllacampi() {
    if (!DataValida(ui->DataScadenza->text())) {
        c_.dialoghi->Messaggio(QStringLiteral("VALORIZZARE IN MODO CORRETTO I CAMPI OBBLIGATORI"));
        ui->DataScadenza->setFocus();
        return false;
    }
    // An amount that cannot be shown to the cent would be stored as something else (as 0).
    for (const auto& [box, nome] :
         {std::pair{ui->Pagamento, "Pagamento"}, std::pair{ui->Incasso, "Incasso"}}) {
        if (!LeggiImportoControllato(box->text())) {
            c_.dialoghi->Messaggio(MessaggioImportoNonValido(QLatin1String(nome), box->text()),
                                   Icona::Errore);
            box->setFocus();
            return false;
        }
    }
    return true;
}

bool F_Tarvenna::Esiste(qint64 indice, bool& esiste) {
    esiste = false;
    if (indice <= 0) {
        return true;
    }
    if (const ErroreDB e = EsisteMovimento(c_, indice, esiste); !e.ok()) {
        AvvisaErrore(e);
        return false;
    }
    return true;
}

void F_Tarvenna::AvvisaErrore(const ErroreDB& errore) {
    c_.dialoghi->Messaggio(MessaggioErrore(errore), Icona::Errore);
}

// A text the archive refused as too long: which box, and how long it may be, with the focus there
// to mend it. False when the refusal names no box of the entry row.
bool F_Tarvenna::IndicaTestoTroppoLungo(const ErroreDB& errore) {
    const CampoTroppoLungo campo =
        CampoRifiutato(errore, {&Schema::TabellaMovimenti, &Schema::TabellaCliFor});
    // The boxes by the field they fill, named as the grid's headings name them; the registry
    // card's name is the customer or supplier typed in the entry row.
    const std::tuple<const char*, QWidget*, int> caselle[] = {
        {"Descrizione", ui->Descrizione, ModelloMovimenti::ColDescrizione},
        {"CliFor", ui->CliFor, ModelloMovimenti::ColCliFor},
        {"RagioneSociale", ui->CliFor, ModelloMovimenti::ColCliFor},
        {"Riferimento", ui->Riferimento, ModelloMovimenti::ColRiferimento},
        {"ModalitaPagamento", ui->ModalitaPagamento, ModelloMovimenti::ColModalita},
        {"Stato", ui->Stato, ModelloMovimenti::ColStato}};
    for (const auto& [nome, box, colonna] : caselle) {
        if (campo.campo == QLatin1String(nome)) {
            const QString titolo =
                modello_.headerData(colonna, Qt::Horizontal, Qt::DisplayRole).toString();
            c_.dialoghi->Messaggio(
                QStringLiteral("%1: al massimo %2 caratteri").arg(titolo).arg(campo.massimo),
                Icona::Errore);
            box->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

void F_Tarvenna::Ins_Click() {
    const UnaAllaVolta cambio(cambioInCorso_);
    const OperazioneInCorso operazione(c_);
    if (!cambio.Iniziata()) {
        return;
    }
    if (!controllacampi()) {
        return;
    }
    Movimento m = MovimentoDigitato();
    const qint64 indice = ValoreIndice(ui->Indice->currentText());
    bool esiste = false;
    // An archive that cannot say whether the movement is there is no answer: saving it as new
    // would leave the old one beside a copy, without the question.
    if (!Esiste(indice, esiste)) {
        return;
    }
    if (esiste) {
        if (c_.dialoghi->Messaggio(QStringLiteral("ATTENZIONE SI STA' SOVRASCRIVENDO UN "
                                                  "MOVIMENTO GIA' ESISTENTE. CONTINUARE?"),
                                   Icona::Domanda, Pulsanti::SiNo) != Risposta::Si) {
            return;
        }
        m.Indice = indice;
    }
    qint64 salvato = 0;
    if (const ErroreDB e = SalvaMovimento(c_, m, &salvato); !e.ok()) {
        // Nothing was stored: the row stays as typed, so the user can mend it or try again.
        if (!IndicaTestoTroppoLungo(e)) {
            AvvisaErrore(e);
        }
        return;
    }
    // A movement closed or opened again is meant to leave a grid of open (or closed) ones.
    const bool chiusoCambiato = esiste && ChiusoMostrato(indice) != m.Chiuso;
    // The row it was loaded from leaves the grid (also when another copy deleted the movement
    // meanwhile and it came back with a new key), the movement as stored takes its place.
    const RigheMovimenti come = std::exchange(caricata_, RigheMovimenti());
    PulisciCampi();
    TogliEvidenziata();
    const qsizetype fuori = RiportaCambio({indice}, {salvato}, come);
    CaricaCombo();
    if (!chiusoCambiato) {
        AvvisaFuoriSelezione(fuori, 1, false);
    }
    FuocoSullaData();
}

// The closed flag of the grid's movement with that key, as the grid shows it.
bool F_Tarvenna::ChiusoMostrato(qint64 indice) const {
    const RigheMovimenti& righe = modello_.Righe();
    const qsizetype riga = righe.Trova(indice, filtroMostrato_, &caricata_);
    return riga >= 0 && righe.Chiuso(riga);
}

// A movement just saved that the grid does not show has not vanished: the user is told that the
// selection hides it (another year, a filter, open or closed). Nothing is said when the archive
// could not tell (fuori < 0).
void F_Tarvenna::AvvisaFuoriSelezione(qsizetype fuori, qsizetype salvati, bool rate) {
    if (fuori < 0) {
        return;
    }
    const QString testo = TestoFuoriSelezione(fuori, salvati, rate);
    if (!testo.isEmpty()) {
        c_.dialoghi->Messaggio(testo, Icona::Informazione);
    }
}

// The movement as the entry row holds it, without a key.
Movimento F_Tarvenna::MovimentoDigitato() const {
    Movimento m;
    m.DataScadenza = LeggiData(ui->DataScadenza->text());
    m.Descrizione = ui->Descrizione->text();
    m.CliFor = ui->CliFor->currentText();
    m.Riferimento = ui->Riferimento->text();
    m.ModalitaPagamento = ui->ModalitaPagamento->currentText();
    // Checked by controllacampi before any save.
    m.Pagamento = LeggiImportoControllato(ui->Pagamento->text()).value_or(0.0);
    m.Incasso = LeggiImportoControllato(ui->Incasso->text()).value_or(0.0);
    m.Stato = ui->Stato->currentText();
    m.Chiuso = ui->Chiuso->isChecked();
    return m;
}

void F_Tarvenna::Command3_Click() {
    TogliEvidenziata();
    PulisciCampi();
    CaricaCombo();
    if (pannello_->Aperto()) {
        Command5_Click();
    }
    FuocoSullaData();
}

// The entry row ready for the next movement: the focus in the due date, which shows today's
// date selected. Filled here and not only on the focus event, which does not come when the focus
// returns to a window that a message box has just left.
void F_Tarvenna::FuocoSullaData() {
    ui->DataScadenza->setFocus();
    if (ui->DataScadenza->text().isEmpty()) {
        ui->DataScadenza->setText(TestoData(QDate::currentDate()));
    }
    ui->DataScadenza->selectAll();
}

void F_Tarvenna::Command5_Click() {
    if (pannello_->Aperto()) {
        pannello_->Chiudi();  // PannelloChiuso follows
        return;
    }
    ui->Command5->setText(QStringLiteral("Chiudi\nScheda\nAnagrafica"));
    ColoraCommand5(true);
    pannello_->Apri(ui->CliFor->currentText());
}

// The button's colour comes from the style sheet by its "aperto" property; restyling it would
// also hand it its parent's font, so it keeps its own.
void F_Tarvenna::ColoraCommand5(bool aperto) {
    const QFont carattere = ui->Command5->font();
    ui->Command5->setProperty("aperto", aperto);
    ui->Command5->style()->unpolish(ui->Command5);
    ui->Command5->style()->polish(ui->Command5);
    ui->Command5->setFont(carattere);
}

void F_Tarvenna::PannelloChiuso() {
    ui->Command5->setText(QStringLiteral("Apri Scheda\nAnagrafica"));
    ColoraCommand5(false);
    // A card saved on the panel may be a new name for the entry row.
    CaricaCliFor();
}

void F_Tarvenna::Cancella_Click() {
    const UnaAllaVolta cambio(cambioInCorso_);
    const OperazioneInCorso operazione(c_);
    if (!cambio.Iniziata()) {
        return;
    }
    const qint64 indice = ValoreIndice(ui->Indice->currentText());
    bool esiste = false;
    // The row stays loaded, to be deleted once the archive answers.
    if (!Esiste(indice, esiste)) {
        return;
    }
    if (esiste) {
        if (c_.dialoghi->Messaggio(QStringLiteral("ATTENZIONE CANCELLARE IL MOVIMENTO?"),
                                   Icona::Domanda, Pulsanti::SiNo) == Risposta::Si) {
            if (const ErroreDB e = CancellaMovimento(c_, indice); !e.ok()) {
                // Nothing was deleted: the grid stays as it was.
                AvvisaErrore(e);
            } else {
                const RigheMovimenti come = std::exchange(caricata_, RigheMovimenti());
                TogliEvidenziata();
                RiportaCambio({indice}, {}, come);
            }
        }
    } else {
        c_.dialoghi->Messaggio(QStringLiteral("SELEZIONARE IL MOVIMENTO DA CANCELLARE"),
                               Icona::Errore);
    }
    PulisciCampi();
    CaricaCombo();
}

void F_Tarvenna::Command17_Click() {
    const UnaAllaVolta cambio(cambioInCorso_);
    const OperazioneInCorso operazione(c_);
    if (!cambio.Iniziata()) {
        return;
    }
    if (c_.dialoghi->Messaggio(QStringLiteral("Attenzione questa operazione cancellerà tutti i "
                                              "movimenti visualizzati, continuare?"),
                               Icona::Avviso, Pulsanti::SiNoAnnulla) != Risposta::Si) {
        return;
    }
    const QString conferma =
        c_.dialoghi->ChiediTesto(QStringLiteral("PER EFFETTUARE L'OPERAZIONE DIGITARE: confermo"));
    if (conferma.toLower() != QStringLiteral("confermo")) {
        return;
    }
    if (!LeggiTutte()) {
        return;
    }
    const ErroreDB e = CancellaMovimentiSelezione(c_, filtroMostrato_, ChiaviMostrate());
    PulisciCampi();
    Aggiorna();
    CaricaCombo();
    if (e.ok()) {
        c_.dialoghi->Messaggio(QStringLiteral("Procedura Terminata"), Icona::Informazione);
    } else {
        AvvisaErrore(e);
    }
}

QString F_Tarvenna::BrowseForFolder() {
    return c_.dialoghi->ScegliCartella(QStringLiteral("Seleziona una cartella:"), QString());
}

void F_Tarvenna::EsportaExcel_Click() {
    const UnaAllaVolta cambio(cambioInCorso_);
    const OperazioneInCorso operazione(c_);
    if (!cambio.Iniziata()) {
        return;
    }
    c_.CartellaEsportazione.clear();
    const QString cartella = BrowseForFolder();
    if (cartella.isEmpty()) {
        return;
    }
    c_.CartellaEsportazione =
        QDir::toNativeSeparators(QDir::cleanPath(cartella) + QLatin1Char('/'));
    // The file is named by the day: a second export the same day would silently replace the
    // first one, which the user may still need.
    const QDate oggi = QDate::currentDate();
    QString file = QDir(cartella).filePath(NomeFileEsportazione(oggi));
    if (QFileInfo(file).isFile()) {
        const QString altro = NomeFileLibero(cartella, oggi);
        const Risposta r = c_.dialoghi->Messaggio(
            QStringLiteral("Nella cartella %1 c'è già il file %2.\nSostituirlo?\n\nSì: lo "
                           "sostituisce.\nNo: lo lascia com'è e salva il nuovo come %3.\n"
                           "Annulla: non esporta.")
                .arg(QDir::toNativeSeparators(cartella), NomeFileEsportazione(oggi), altro),
            Icona::Domanda, Pulsanti::SiNoAnnulla);
        if (r == Risposta::No) {
            file = QDir(cartella).filePath(altro);
        } else if (r != Risposta::Si) {
            return;
        }
    }

    // The window takes no input while the rows are written (it is queued until the end) and does
    // not close under the export, but it is repainted: the folder dialog goes away at once and
    // the bar moves.
    const auto ridisegna = [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    if (!LeggiTutte()) {
        return;
    }
    const RigheMovimenti& righe = modello_.Righe();
    QProgressBar* barra = ui->ProgressBar;
    barra->setMaximum(static_cast<int>(std::min<qsizetype>(righe.size() + 1, INT_MAX)));
    barra->setValue(0);
    barra->show();
    ridisegna();
    const EsitoEsportazione esito = EsportaMovimentiInFile(
        PercorsoModelloXls(c_.CartellaProgramma), file, righe,
        [barra, &ridisegna](qsizetype fatte) {
            barra->setValue(static_cast<int>(std::min<qsizetype>(fatte + 1, barra->maximum())));
            ridisegna();
        });
    if (esito.ok()) {
        c_.dialoghi->Messaggio(QStringLiteral("PROCEDURA TERMINATA\n\nFile salvato: %1")
                                   .arg(QDir::toNativeSeparators(esito.percorso)),
                               Icona::Informazione);
    } else {
        c_.dialoghi->Messaggio(esito.errore, Icona::Errore);
    }
    barra->hide();
}

QString F_Tarvenna::CartellaCsv() const {
    return c_.CartellaEsportazione.isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
               : c_.CartellaEsportazione;
}

void F_Tarvenna::EsportaCsv_Click() {
    const UnaAllaVolta cambio(cambioInCorso_);
    if (!cambio.Iniziata()) {
        return;
    }
    const QString file =
        c_.dialoghi->SalvaFile(QStringLiteral("Esporta in CSV"),
                               QDir(CartellaCsv()).filePath(NomeFileCsv(QDate::currentDate())),
                               QStringLiteral("File CSV (*.csv)"));
    if (file.isEmpty() || !LeggiTutte()) {
        return;
    }
    const EsitoCsv esito = ScriviCsv(file, modello_.Righe());
    if (!esito.ok()) {
        c_.dialoghi->Messaggio(esito.errore, Icona::Errore);
        return;
    }
    c_.CartellaEsportazione =
        QDir::toNativeSeparators(QFileInfo(file).absolutePath() + QLatin1Char('/'));
    c_.dialoghi->Messaggio(QStringLiteral("PROCEDURA TERMINATA: %1 movimenti in %2")
                               .arg(modello_.Righe().size())
                               .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())),
                           Icona::Informazione);
}

void F_Tarvenna::ImportaCsv_Click() {
    const UnaAllaVolta cambio(cambioInCorso_);
    if (!cambio.Iniziata()) {
        return;
    }
    const QString file =
        c_.dialoghi->ScegliFile(QStringLiteral("Importa movimenti da CSV"), CartellaCsv(),
                                QStringLiteral("File CSV (*.csv);;Tutti i file (*)"));
    if (file.isEmpty()) {
        return;
    }
    const ImportazioneCsv importazione = LeggiFileCsv(file);
    if (!importazione.errore.isEmpty()) {
        c_.dialoghi->Messaggio(importazione.errore, Icona::Errore);
        return;
    }
    if (importazione.righe.isEmpty()) {
        c_.dialoghi->Messaggio(QStringLiteral("Il file non contiene movimenti."),
                               Icona::Informazione);
        return;
    }
    F_ImportaCsv anteprima(c_, importazione, QDir::toNativeSeparators(file), this);
    if (anteprima.exec() == QDialog::Accepted) {
        CaricaCombo();
        Aggiorna();
    }
}

void F_Tarvenna::Command4_Click() {
    const UnaAllaVolta cambio(cambioInCorso_);
    const OperazioneInCorso operazione(c_);
    if (!cambio.Iniziata()) {
        return;
    }
    const QString stato = ui->Stato2->currentText();
    if (stato.isEmpty()) {
        c_.dialoghi->Messaggio(QStringLiteral("Attenzione selezionare uno stato"), Icona::Errore);
        ui->Stato2->setFocus();
        return;
    }
    if (c_.dialoghi->Messaggio(
            QStringLiteral("Attenzione, modificare lo stato dei movimenti visualizzati in: ") +
                stato + QStringLiteral(" ?"),
            Icona::Nessuna, Pulsanti::SiNo) != Risposta::Si) {
        return;
    }
    if (!LeggiTutte()) {
        return;
    }
    const ErroreDB e = CambiaStatoSelezione(c_, filtroMostrato_, stato, ChiaviMostrate());
    PulisciCampi();
    CaricaCombo();
    Aggiorna();
    if (!e.ok()) {
        AvvisaErrore(e);
    }
}

// ---------------------------------------------------------------------------------------------
// What is due: the notice at the opening, the instalments and the cash-flow chart

void F_Tarvenna::PreparaScadenze() {
    ui->AvvisoScadenze->hide();
    // The two buttons stand where the export's bar appears: while an export runs (and takes no
    // input) the bar covers them.
    ui->ProgressBar->raise();
    connect(ui->DividiRate, &QToolButton::clicked, this, [this] { DividiRate_Click(); });
    connect(ui->GraficoFlussoCassa, &QToolButton::clicked, this,
            [this] { GraficoFlussoCassa_Click(); });
    connect(ui->MostraScadenze, &QPushButton::clicked, this, [this] { MostraScadenze_Click(); });
    connect(ui->ImportaFatture, &QToolButton::clicked, this, [this] { ImportaFatture_Click(); });
    connect(ui->Allegati, &QToolButton::clicked, this, [this] { Allegati_Click(); });
    connect(ui->ChiudiAvvisoScadenze, &QPushButton::clicked, ui->AvvisoScadenze, &QWidget::hide);
}

// Shown once, by the load that opens the archive, when something is overdue or due soon.
void F_Tarvenna::AvvisoScadenze() {
    ui->AvvisoScadenze->hide();
    if (AvvisoScadenzeAttivo(c_) && RiempiAvvisoScadenze() == Riepilogo::Riempito) {
        ui->AvvisoScadenze->show();
    }
}

// While shown, the notice counts what the archive holds now: a movement closed, saved or deleted
// changes its figures at once, and it goes away when nothing is due any more.
void F_Tarvenna::SeguiAvvisoScadenze() {
    if (!ui->AvvisoScadenze->isHidden() && RiempiAvvisoScadenze() == Riepilogo::Vuoto) {
        ui->AvvisoScadenze->hide();
    }
}

// The notice's text for what is due today. A summary the archive cannot give now is no loss:
// the text stays as it was, and the grid shows the same movements in colour.
F_Tarvenna::Riepilogo F_Tarvenna::RiempiAvvisoScadenze() {
    RiepilogoScadenze riepilogo;
    if (!CaricaRiepilogoScadenze(c_, QDate::currentDate(), giorniPreavviso_, riepilogo).ok()) {
        return Riepilogo::NonLetto;
    }
    if (riepilogo.Vuoto()) {
        return Riepilogo::Vuoto;
    }
    QLabel* testo = ui->TestoAvvisoScadenze;
    testo->setText(TestoRiepilogoScadenze(riepilogo, giorniPreavviso_));
    testo->setToolTip(testo->text());
    // Large totals still read whole, in a smaller type.
    AdattaCarattere(testo, testo->text(), testo->width() - 4);
    return Riepilogo::Riempito;
}

bool F_Tarvenna::AvvisoScadenzeVisibile() const {
    return !ui->AvvisoScadenze->isHidden();
}

void F_Tarvenna::MostraScadenze_Click() {
    // Exactly the movements the notice counted: every other condition of the filter is cleared.
    const Filtro f = FiltroScadenze(QDate::currentDate(), giorniPreavviso_);
    ui->DaData->setText(f.DaData);
    ui->AData->setText(f.AData);
    ui->AnnoRif->setEditText(f.AnnoRif);
    ui->CliForRic->setEditText(f.CliFor);
    ui->ModalitaPagamentoRic->setEditText(f.ModalitaPagamento);
    ui->StatoRic->setEditText(f.Stato);
    ui->SoloIncassi->setChecked(f.SoloIncassi);
    ui->SoloPagamenti->setChecked(f.SoloPagamenti);
    ImpostaChiusi(f.ApertiEChiusi ? Qt::PartiallyChecked : f.Chiusi ? Qt::Checked : Qt::Unchecked);
    ui->TestoRicerca->setText(f.Ricerca);
    ui->AvvisoScadenze->hide();
    Aggiorna();
}

void F_Tarvenna::DividiRate_Click() {
    const UnaAllaVolta cambio(cambioInCorso_);
    const OperazioneInCorso operazione(c_);
    if (!cambio.Iniziata()) {
        return;
    }
    // The date as leaving its box reads it; a wrong one is told by the check that follows.
    QString data = ui->DataScadenza->text();
    ControllaData(nullptr, data);
    ui->DataScadenza->setText(data);
    if (!controllacampi()) {
        return;
    }
    // The instalments are new movements: split from a saved one they would stand beside it and
    // count its amounts twice.
    if (ValoreIndice(ui->Indice->currentText()) > 0) {
        c_.dialoghi->Messaggio(
            QStringLiteral("Il movimento è già registrato: per dividerlo in rate digitarlo come "
                           "nuovo movimento e cancellare quello registrato."),
            Icona::Avviso);
        return;
    }
    F_Rate finestra(c_, MovimentoDigitato(), this);
    if (finestra.exec() != QDialog::Accepted) {
        return;
    }
    PulisciCampi();
    TogliEvidenziata();
    const qsizetype fuori = RiportaCambio({}, finestra.Chiavi(), {});
    CaricaCombo();
    AvvisaFuoriSelezione(fuori, finestra.Chiavi().size(), true);
    FuocoSullaData();
}

void F_Tarvenna::GraficoFlussoCassa_Click() {
    if (cambioInCorso_) {
        return;
    }
    FlussoCassa flusso;
    if (const ErroreDB e = CalcolaFlussoCassa(c_, filtroMostrato_, flusso); !e.ok()) {
        AvvisaErrore(e);
        return;
    }
    F_FlussoCassa finestra(flusso, this);
    finestra.exec();
    if (finestra.AnnoScelto() != 0) {
        ScegliMeseFlusso(finestra.AnnoScelto(), finestra.MeseSceltoNumero());
    }
}

void F_Tarvenna::ScegliMeseFlusso(int anno, int mese) {
    Periodo_(PeriodoMese(mese, QString::number(anno)));
}

void F_Tarvenna::ImportaFatture_Click() {
    if (cambioInCorso_ || !ImportaFatture) {
        return;
    }
    if (ImportaFatture()) {
        Aggiorna();
        CaricaCombo();
    }
}

void F_Tarvenna::Allegati_Click() {
    if (cambioInCorso_ || !ApriAllegati) {
        return;
    }
    const qint64 indice = ValoreIndice(ui->Indice->currentText());
    if (indice <= 0) {
        c_.dialoghi->Messaggio(
            QStringLiteral("SELEZIONARE NELLA GRIGLIA IL MOVIMENTO DI CUI VEDERE GLI ALLEGATI"),
            Icona::Informazione);
        return;
    }
    ApriAllegati(indice, ui->Descrizione->text());
}

// ---------------------------------------------------------------------------------------------
// Keys, focus and the exits

void F_Tarvenna::SpostaFuoco(QWidget* da) {
    const std::pair<QWidget*, QWidget*> ordine[] = {{ui->DataScadenza, ui->Descrizione},
                                                    {ui->Descrizione, ui->CliFor},
                                                    {ui->CliFor, ui->Riferimento},
                                                    {ui->Riferimento, ui->ModalitaPagamento},
                                                    {ui->ModalitaPagamento, ui->Pagamento},
                                                    {ui->Pagamento, ui->Incasso},
                                                    {ui->Incasso, ui->Stato}};
    for (const auto& [questo, prossimo] : ordine) {
        if (questo == da) {
            prossimo->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (da == ui->Stato) {
        Ins_Click();
    }
}

void F_Tarvenna::LasciaData(QLineEdit* box) {
    // The message about a wrong date takes the focus away once more: check only once.
    const UnaAllaVolta controllo(controlloInCorso_);
    if (!controllo.Iniziata()) {
        return;
    }
    QString testo = box->text();
    ControllaData(c_.dialoghi, testo);
    box->setText(testo);
}

namespace {
// A focus lost to another window or to a popup (a list opening) is not leaving the box.
bool LasciataDavvero(const QEvent* evento) {
    const auto motivo = static_cast<const QFocusEvent*>(evento)->reason();
    return motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason;
}
}  // namespace

bool F_Tarvenna::eventFilter(QObject* oggetto, QEvent* evento) {
    // A key typed after the click that gave the due date the focus: the cursor stays where the
    // typing leaves it.
    if (evento->type() == QEvent::KeyPress) {
        selezionaAlRilascio_ = false;
    }
    if (oggetto == ui->RigheArt || oggetto == ui->RigheArt->viewport()) {
        return EventoGriglia(oggetto, evento);
    }
    if (oggetto == ui->TestoRicerca) {
        return EventoRicerca(evento) || QWidget::eventFilter(oggetto, evento);
    }
    // The combo boxes' own line edits stand for their combo box.
    QWidget* box = qobject_cast<QWidget*>(oggetto);
    if (auto* riga = qobject_cast<QLineEdit*>(oggetto)) {
        if (auto* combo = qobject_cast<QComboBox*>(riga->parentWidget())) {
            box = combo;
        }
    }
    bool gestito = false;
    if (box == ui->AnnoRif) {
        gestito = EventoAnno(evento);
    } else if (box == ui->DaData || box == ui->AData) {
        gestito = EventoData(static_cast<QLineEdit*>(box), evento);
    } else {
        // The due date is both a date box and the first box of the entry row.
        gestito = (box == ui->DataScadenza && EventoData(ui->DataScadenza, evento)) ||
                  EventoRigaInserimento(box, evento);
    }
    return gestito || QWidget::eventFilter(oggetto, evento);
}

bool F_Tarvenna::EventoRicerca(QEvent* evento) {
    if (evento->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(evento)->key() != Qt::Key_Escape) {
        return false;
    }
    // Esc gives every movement back at once; on an empty box it does nothing.
    if (!ui->TestoRicerca->text().isEmpty() || ritardoRicerca_.isActive() ||
        !filtroMostrato_.Ricerca.isEmpty()) {
        ui->TestoRicerca->clear();
        Aggiorna();
    }
    return true;
}

bool F_Tarvenna::EventoGriglia(QObject* oggetto, QEvent* evento) {
    // While a change of movements waits for a busy archive, a click or a key in the grid is
    // ignored: it would load another movement into the entry row under the question about the
    // one being saved or deleted.
    if (cambioInCorso_ &&
        (evento->type() == QEvent::MouseButtonPress ||
         evento->type() == QEvent::MouseButtonDblClick || evento->type() == QEvent::KeyPress)) {
        return true;
    }
    if (oggetto == ui->RigheArt->viewport() && evento->type() == QEvent::Resize) {
        LeggiRigheVisibili();
    }
    if (oggetto != ui->RigheArt) {
        return false;
    }
    if (evento->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(evento)->reason() != Qt::MouseFocusReason &&
        !ui->RigheArt->currentIndex().isValid()) {
        // Reached by Tab, the grid would make its first row current on its own, and a new
        // current row is loaded into the entry row over what the user has typed there. The
        // first row becomes current here, unloaded: the arrow keys choose.
        const QModelIndex primo = modello_.index(0, ModelloMovimenti::ColData);
        if (primo.isValid()) {
            const QScopedValueRollback ingresso(ingressoGriglia_, true);
            ui->RigheArt->selectionModel()->setCurrentIndex(primo, QItemSelectionModel::NoUpdate);
        }
        return false;
    }
    if (evento->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* tasto = static_cast<QKeyEvent*>(evento);
    if (tasto->key() == Qt::Key_Delete) {
        if (ValoreIndice(ui->Indice->currentText()) != 0) {
            Cancella_Click();
            TogliEvidenziata();
            PulisciCampi();
        }
        return true;
    }
    if (tasto->key() == Qt::Key_Escape) {
        TogliEvidenziata();
        PulisciCampi();
        ui->DataScadenza->setFocus();
        return true;
    }
    // A typed character starts a new entry; the character itself is not typed.
    if ((!tasto->text().isEmpty() && tasto->text().front().isPrint()) || PressioneInvio(tasto)) {
        ui->DataScadenza->setFocus();
        return true;
    }
    return false;
}

bool F_Tarvenna::EventoAnno(QEvent* evento) {
    // Enter in the year box searches with the year as leaving the box would read it.
    if (PressioneInvio(evento)) {
        ui->AnnoRif->setEditText(NormalizzaAnno(ui->AnnoRif->currentText()));
        Aggiorna();
        return true;
    }
    if (evento->type() == QEvent::FocusOut && LasciataDavvero(evento)) {
        ui->AnnoRif->setEditText(NormalizzaAnno(ui->AnnoRif->currentText()));
    }
    return false;
}

bool F_Tarvenna::EventoData(QLineEdit* box, QEvent* evento) {
    switch (evento->type()) {
        case QEvent::FocusIn:
            if (box == ui->DataScadenza) {
                if (box->text().isEmpty()) {
                    box->setText(TestoData(QDate::currentDate()));
                }
                box->selectAll();
                // The click that brought the focus places the cursor when it is released: select
                // again then. Never later by a timer, which would swallow what a fast typist
                // has typed in between.
                selezionaAlRilascio_ =
                    static_cast<QFocusEvent*>(evento)->reason() == Qt::MouseFocusReason;
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (box == ui->DataScadenza && selezionaAlRilascio_) {
                selezionaAlRilascio_ = false;
                box->selectAll();
            }
            return false;
        case QEvent::FocusOut:
            if (LasciataDavvero(evento)) {
                LasciaData(box);
            }
            return false;
        case QEvent::MouseButtonDblClick: {
            const QString data = ScegliData();
            if (!data.isEmpty()) {
                box->setText(data);
            }
            return true;
        }
        default:
            return false;
    }
}

bool F_Tarvenna::EventoRigaInserimento(QWidget* box, QEvent* evento) {
    if (evento->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* tasto = static_cast<QKeyEvent*>(evento);
    if (PressioneInvio(tasto)) {
        SpostaFuoco(box);
        return true;
    }
    auto* importo = qobject_cast<QLineEdit*>(box);
    if ((box == ui->Pagamento || box == ui->Incasso) &&
        (tasto->text() == QStringLiteral(".") || tasto->text() == QStringLiteral(","))) {
        // The keypad's decimal key gives the decimal comma; typed on, it may turn out to have
        // been a thousands point.
        QString testo = importo->text();
        int posizione = importo->cursorPosition();
        if (importo->hasSelectedText()) {
            posizione = importo->selectionStart();
            testo.remove(posizione, importo->selectedText().size());
        }
        const SeparatoreDigitato d = DigitaSeparatore(testo, posizione, tasto->text().front());
        importo->setText(d.testo);
        importo->setCursorPosition(d.cursore);
        return true;
    }
    return false;
}

void F_Tarvenna::changeEvent(QEvent* evento) {
    if (evento->type() == QEvent::ActivationChange && isActiveWindow() &&
        !c_.StampantePredefinita.isEmpty()) {
        ui->Command1->setToolTip(QStringLiteral("Stampa con ") + c_.StampantePredefinita);
    }
    QWidget::changeEvent(evento);
}

void F_Tarvenna::closeEvent(QCloseEvent* evento) {
    // An operation under way finishes first: the window closed (and deleted) under it would be
    // used again when it goes on. The window closes then.
    if (RinviaSeOccupato(c_, this, [this] {
            if (isVisible()) {
                close();
            }
        })) {
        evento->ignore();
        return;
    }
    // The close box does what Disconnetti does: no window is left hidden and alone.
    MemorizzaDimensioni();
    evento->accept();
    Q_EMIT Disconnessa();
}
