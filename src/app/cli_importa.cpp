// Bringing an archive of the earlier Windows program (a Jet .mdb file) into a new archive.

#include "app/cli.h"
#include "legacy/ImportazioneJet.h"

namespace cli {

// Takes the source archive and the new one, in that order, and leaves the whole import to
// ImportaArchivioJet. Standard output carries just the row counts, one table a line, so that a
// script can read them apart from the notices.
int ComandoImporta(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {}, {});
    if (!arg.errore.isEmpty() || arg.posizionali.size() != 2) {
        return ErroreUso(a, arg.errore, UsoImporta);
    }
    const EsitoImportazione esito =
        ImportaArchivioJet(arg.posizionali.at(0), arg.posizionali.at(1));
    // What was left out is listed before the outcome is tested, so it shows after a failure too.
    for (const QString& campo : esito.campiIgnorati) {
        a.err << "campo non importato (l'archivio non lo prevede): " << campo << '\n';
    }
    for (const QString& tabella : esito.tabelleIgnorate) {
        a.err << "tabella non importata (l'archivio non la prevede): " << tabella << '\n';
    }
    if (!esito.ok()) {
        a.err << esito.errore << Qt::endl;
        return Fallimento;
    }
    for (const ConteggioTabella& c : esito.conteggi) {
        a.out << c.tabella << '\t' << c.righe << '\n';
    }
    a.out.flush();
    a.err.flush();
    return Successo;
}

}  // namespace cli
