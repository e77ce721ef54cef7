#include "schedule/ui/StampaScadenzario.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include "core/Contesto.h"
#include "core/Dialoghi.h"

namespace {
// Keeps the program responsive between pages. Until the progress window is up (it waits half a
// second, so a short printout never flashes it) nothing else takes the user's clicks: the window
// that started the printout could otherwise be closed under it, or start it a second time.
void Elabora(const QProgressDialog& avanzamento) {
    QCoreApplication::processEvents(avanzamento.isVisible() ? QEventLoop::AllEvents
                                                            : QEventLoop::ExcludeUserInputEvents);
}

// One drawing of the report under a progress window over `sopra`: a long one shows it within half
// a second, and its Annulla stops the drawing between pages. `perPagina`, when given, is the
// window's text for each page (%1 the page, %2 the pages); `titolo`, when given, its title. A
// failure is told; true when the drawing was done whole.
bool ConAvanzamento(Contesto& c, QWidget* sopra, const QString& testo, const QString& titolo,
                    const QString& perPagina,
                    const std::function<EsitoReport(const AvanzamentoReport&)>& disegna) {
    QProgressDialog avanzamento(testo, QStringLiteral("Annulla"), 0, 1, sopra);
    if (!titolo.isEmpty()) {
        avanzamento.setWindowTitle(titolo);
    }
    avanzamento.setWindowModality(Qt::WindowModal);
    // A short printout never flashes the window; a long one shows it within half a second.
    avanzamento.setMinimumDuration(500);
    const EsitoReport esito = disegna([&](int pagina, int pagine) {
        avanzamento.setMaximum(pagine);
        avanzamento.setValue(pagina - 1);
        if (!perPagina.isEmpty()) {
            avanzamento.setLabelText(perPagina.arg(pagina).arg(pagine));
        }
        Elabora(avanzamento);
        return !avanzamento.wasCanceled();
    });
    avanzamento.reset();
    if (esito.stato == EsitoReport::Stato::Fallito) {
        c.dialoghi->Messaggio(esito.messaggio, Icona::Errore);
    }
    return esito.ok();
}
}  // namespace

StampaScadenzario::StampaScadenzario(Contesto& contesto, QWidget* finestra)
    : c_(contesto), finestra_(finestra) {}

QString StampaScadenzario::TitoloAnteprima() {
    return QStringLiteral("Anteprima di stampa - Scadenzario");
}

bool StampaScadenzario::Disegna(QPagedPaintDevice& dispositivo) {
    return ConAvanzamento(c_, finestra_, QStringLiteral("Impaginazione della stampa..."),
                          QStringLiteral("Stampa"),
                          QStringLiteral("Impaginazione della stampa: pagina %1 di %2"),
                          [&](const AvanzamentoReport& avanzamento) {
                              return report_.Disegna(dispositivo, avanzamento);
                          });
}

bool StampaScadenzario::SalvaPdf(QWidget* sopra) {
    const QString file =
        c_.dialoghi->SalvaFile(QStringLiteral("Salva la stampa come PDF"),
                               QDir(QDir::homePath()).filePath(QStringLiteral("Scadenzario.pdf")),
                               QStringLiteral("Documenti PDF (*.pdf)"));
    if (file.isEmpty()) {
        return false;
    }
    return ConAvanzamento(c_, sopra, QStringLiteral("Scrittura del PDF..."), QString(), QString(),
                          [&](const AvanzamentoReport& avanzamento) {
                              return ScriviPdf(report_, file, avanzamento);
                          });
}

bool StampaScadenzario::Esegui(const RichiestaReport& richiesta, Destinazione destinazione) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const EsitoReport preparato = report_.Prepara(c_, richiesta);
    QApplication::restoreOverrideCursor();
    if (!preparato.ok()) {
        c_.dialoghi->Messaggio(preparato.messaggio, Icona::Errore);
        return false;
    }

    if (destinazione == Destinazione::Stampante) {
        // The archive's own printer when it is installed here, else the system's default.
        const QString nome =
            c_.StampanteTrovata ? c_.StampantePredefinita : QPrinterInfo::defaultPrinterName();
        if (nome.isEmpty() || QPrinterInfo::printerInfo(nome).isNull()) {
            c_.dialoghi->Messaggio(
                nome.isEmpty()
                    ? QStringLiteral("Nessuna stampante disponibile: installare una stampante o "
                                     "stampare con l'anteprima.")
                    : QStringLiteral("La stampante \"%1\" non è disponibile.").arg(nome),
                Icona::Errore);
            return false;
        }
        QPrinter stampante(QPrinter::HighResolution);
        stampante.setPrinterName(nome);
        stampante.setDocName(report_.Definizione().titolo);
        if (!stampante.isValid()) {
            c_.dialoghi->Messaggio(
                QStringLiteral("La stampante \"%1\" non si può usare.").arg(nome), Icona::Errore);
            return false;
        }
        return Disegna(stampante);
    }

    QPrinter stampante(QPrinter::HighResolution);
    if (c_.StampanteTrovata) {
        stampante.setPrinterName(c_.StampantePredefinita);
    }
    stampante.setDocName(report_.Definizione().titolo);
    stampante.setPageLayout(report_.Definizione().Impaginazione());
    QPrintPreviewDialog anteprima(&stampante, finestra_);
    anteprima.setWindowTitle(TitoloAnteprima());
    // Large enough to read a page at once, also where no window manager maximises it.
    if (const QScreen* schermo =
            finestra_ != nullptr ? finestra_->screen() : QGuiApplication::primaryScreen()) {
        const QRect disponibile = schermo->availableGeometry();
        anteprima.resize(disponibile.size() * 0.9);
        anteprima.move(disponibile.center() - anteprima.rect().center());
    }
    anteprima.setWindowState(anteprima.windowState() | Qt::WindowMaximized);
    if (QToolBar* barra = anteprima.findChild<QToolBar*>()) {
        barra->addSeparator();
        QAction* pdf = barra->addAction(QStringLiteral("Salva come PDF"));
        pdf->setObjectName(QStringLiteral("SalvaPdf"));
        pdf->setToolTip(QStringLiteral("Salva le pagine in un file PDF"));
        QObject::connect(pdf, &QAction::triggered, &anteprima,
                         [this, &anteprima] { SalvaPdf(&anteprima); });
    }
    bool riuscita = true;
    QObject::connect(&anteprima, &QPrintPreviewDialog::paintRequested, &anteprima,
                     [&](QPrinter* dispositivo) {
                         if (!Disegna(*dispositivo) && riuscita) {
                             // Cancelled or failed while laying out: no half preview is left on
                             // screen.
                             riuscita = false;
                             QTimer::singleShot(0, &anteprima, &QDialog::reject);
                         }
                     });
    anteprima.exec();
    return riuscita;
}
