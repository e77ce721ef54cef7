#include "startup/ui/info.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "core/Contesto.h"
#include "core/ui/Finestre.h"
#include "startup/Informazioni.h"
#include "ui_info.h"

info::info(const Contesto& contesto, QWidget* parent) : QDialog(parent), ui(new Ui::info) {
    ui->setupUi(this);
    setFixedSize(size());
    const InformazioniProgramma dati = LeggiInformazioni(contesto);
    ui->NomeProgramma->setText(dati.NomeProgramma);
    ui->Versione->setText(QStringLiteral("Versione ") + dati.Versione);
    ui->Produttore->setText(QStringLiteral("Prodotto da: ") + dati.Produttore);
    if (dati.SitoWeb.isEmpty()) {
        ui->SitoWeb->setTextFormat(Qt::PlainText);
        ui->SitoWeb->setText(QStringLiteral("Sito web: non indicato"));
    } else if (IndirizzoWeb(dati.SitoWeb)) {
        ui->SitoWeb->setTextFormat(Qt::RichText);
        ui->SitoWeb->setOpenExternalLinks(true);
        ui->SitoWeb->setText(QStringLiteral("Sito web: <a href=\"%1\">%2</a>")
                                 .arg(dati.SitoWeb.toHtmlEscaped(), dati.SitoWeb.toHtmlEscaped()));
    } else {
        // Shown as written, but not a link: it is no web page.
        ui->SitoWeb->setTextFormat(Qt::PlainText);
        ui->SitoWeb->setText(QStringLiteral("Sito web: ") + dati.SitoWeb);
    }
    ui->SitoWeb->setToolTip(dati.SitoWeb);
    ui->Licenza->setText(QStringLiteral("Licenza: ") + dati.Licenza);
    MostraLicenzaIntera();
    connect(ui->Chiudi, &QPushButton::clicked, this, &QDialog::accept);
    CentraFinestra(this);
}

// A licence of several lines reads whole: its label, and the window under it, grow to the
// lines it takes (up to a screenful; beyond, its tooltip holds it all).
void info::MostraLicenzaIntera() {
    QLabel* licenza = ui->Licenza;
    licenza->setToolTip(licenza->text());
    const int massimo = 20 * licenza->fontMetrics().lineSpacing();
    const int serve = std::min(licenza->heightForWidth(licenza->width()), massimo);
    const int extra = serve - licenza->height();
    if (extra <= 0) {
        return;
    }
    licenza->resize(licenza->width(), serve);
    ui->Chiudi->move(ui->Chiudi->x(), ui->Chiudi->y() + extra);
    setFixedSize(width(), height() + extra);
}

info::~info() {
    delete ui;
}
