// The schedule printout from the command line: the same selection and order as `elenca`, drawn
// by the report engine into a PDF file or on a named printer.

#include <QPrinter>
#include <QPrinterInfo>

#include "app/cli.h"
#include "archive/Percorsi.h"
#include "archive/Variabili.h"
#include "config/Configurazione.h"
#include "output/MotoreReport.h"
#include "output/Stampa.h"

namespace cli {

// The print command checks its arguments, opens the archive, reads the configuration and heading,
// prepares one Report and sends it to a PDF file or to a printer. The order matters: usage errors
// are caught before the archive is touched, and the later steps work on the context `a.c` that the
// earlier ones fill. A failure writes its message to `a.err` and returns at once with a nonzero
// code. The printer list command needs no archive; it prints one name per line.
int ComandoStampa(Ambiente& a, const QStringList& args) {
    Argomenti arg;
    Filtro f;
    if (const int esito = PreparaSelezione(
            a, args, 0, {QStringLiteral("pdf"), QStringLiteral("stampante")}, UsoStampa, arg, f);
        esito != Successo) {
        return esito;
    }
    const bool pdf = arg.opzioni.contains(QStringLiteral("pdf"));
    const bool stampante = arg.opzioni.contains(QStringLiteral("stampante"));
    // Equal flags mean that both options were given or that neither was. Past this test exactly
    // one is set, so the code below needs to look at `pdf` alone.
    if (pdf == stampante) {
        return ErroreUso(a, QStringLiteral("indicare --pdf FILE oppure --stampante NOME"),
                         UsoStampa);
    }
    if (pdf && arg.opzioni.value(QStringLiteral("pdf")).isEmpty()) {
        return ErroreUso(a, QStringLiteral("manca il nome del file PDF"), UsoStampa);
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    // Filled in only when empty, so a folder already set in the context is kept.
    if (a.c.CartellaProgramma.isEmpty()) {
        a.c.CartellaProgramma = CartellaDelProgramma();
    }
    // The balance as the main window was last left showing it.
    const bool saldo = static_cast<int>(ValoreNumerico(
                           LeggiVariabile(a.c, QStringLiteral("F_Tarvenna_VisualizzaSaldo")))) != 0;

    // The heading as the main window prints it: the header and logo options and the company's
    // data from the configuration row.
    IntestazioneAzienda azienda;
    ErroreDB errore = CaricaConfigurazione(a.c);
    if (errore.ok()) {
        errore = LeggiIntestazioneAzienda(a.c, azienda);
    }
    // The heading is read only if the configuration loaded, so this one test covers both steps and
    // reports whichever failed first.
    if (!errore.ok()) {
        a.err << MessaggioErrore(errore) << Qt::endl;
        return Fallimento;
    }

    Report report;
    if (const EsitoReport e = report.Prepara(a.c, RichiestaStampa(a.c, f, saldo, azienda));
        !e.ok()) {
        a.err << e.messaggio << Qt::endl;
        return Fallimento;
    }
    if (pdf) {
        const QString file = arg.opzioni.value(QStringLiteral("pdf"));
        if (const EsitoReport e = ScriviPdf(report, file); !e.ok()) {
            a.err << e.messaggio << Qt::endl;
            return Fallimento;
        }
        return Successo;
    }
    const QString nome = arg.opzioni.value(QStringLiteral("stampante"));
    // QPrinter can stay on the default printer when given a name it does not know. This lookup
    // turns a mistyped name into an error instead of a printout elsewhere.
    if (QPrinterInfo::printerInfo(nome).isNull()) {
        a.err << QStringLiteral("Stampante non trovata: \"%1\".").arg(nome) << Qt::endl;
        return Fallimento;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(nome);
    // The document name has to be set before drawing starts, because the print job takes it when
    // it begins.
    printer.setDocName(report.Definizione().titolo);
    if (!printer.isValid()) {
        a.err << QStringLiteral("La stampante \"%1\" non si può usare.").arg(nome) << Qt::endl;
        return Fallimento;
    }
    if (const EsitoReport e = report.Disegna(printer); !e.ok()) {
        a.err << e.messaggio << Qt::endl;
        return Fallimento;
    }
    return Successo;
}

int ComandoStampanti(Ambiente& a, const QStringList& args) {
    if (!args.isEmpty()) {
        return ErroreUso(a, QStringLiteral("stampanti non vuole argomenti"), UsoStampanti);
    }
    for (const QString& nome : QPrinterInfo::availablePrinterNames()) {
        a.out << nome << Qt::endl;
    }
    return Successo;
}

}  // namespace cli
