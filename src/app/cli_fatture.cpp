// Electronic invoices from the command line: the same plan and import as the window, the
// summary on standard output. The tool never asks, so a filled field of an existing card is never
// overwritten.

#include "app/cli.h"
#include "invoice/ImportazioneFatture.h"

namespace cli {

int ComandoImportaFatture(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {}, {});
    if (!arg.errore.isEmpty() || arg.posizionali.size() < 2) {
        return ErroreUso(a, arg.errore, UsoImportaFatture);
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    PianoImportazione piano;
    if (const ErroreDB e = PreparaImportazione(a.c, arg.posizionali.mid(1), piano); !e.ok()) {
        a.err << MessaggioErrore(e) << Qt::endl;
        return Fallimento;
    }
    if (!piano.problemaConfigurazione.isEmpty()) {
        a.err << QStringLiteral("Nessuna fattura importata: %1.").arg(piano.problemaConfigurazione)
              << Qt::endl;
        return Fallimento;
    }
    const RiepilogoImportazione r = EseguiImportazione(a.c, piano, false);
    for (const QString& riga : TestoRiepilogo(r).split(QLatin1Char('\n'))) {
        a.out << TestoStampabile(riga) << Qt::endl;
    }
    QStringList differenze;
    for (const FileFattureDaImportare& f : piano.file) {
        for (const VoceFattura& v : f.voci) {
            differenze << v.differenze;
        }
    }
    differenze.removeDuplicates();
    if (!differenze.isEmpty()) {
        a.out << "Dati diversi da quelli delle schede esistenti, lasciati come sono:" << Qt::endl;
        for (const QString& d : std::as_const(differenze)) {
            a.out << "  " << TestoStampabile(d) << Qt::endl;
        }
    }
    return r.HaRifiuti() ? Fallimento : Successo;
}

}  // namespace cli
