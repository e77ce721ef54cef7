#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/cli.h"

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {
struct Comando {
    const char* nome;
    int (*esegui)(cli::Ambiente&, const QStringList&);
    QString uso;
};

// Built at the first call: the help of `configurazione` is made from the configuration's field
// table.
const std::vector<Comando>& Comandi() {
    static const std::vector<Comando> comandi{
        {"crea", cli::ComandoCrea, cli::UsoCrea},
        {"variabile", cli::ComandoVariabile, cli::UsoVariabile},
        {"configurazione", cli::ComandoConfigurazione, cli::UsoConfigurazione()},
        {"password", cli::ComandoPassword, cli::UsoPassword},
        {"elenca", cli::ComandoElenca, cli::UsoElenca},
        {"stampa", cli::ComandoStampa, cli::UsoStampa},
        {"stampanti", cli::ComandoStampanti, cli::UsoStampanti},
        {"esporta", cli::ComandoEsporta, cli::UsoEsporta},
        {"inserisci", cli::ComandoInserisci, cli::UsoInserisci},
        {"modifica", cli::ComandoModifica, cli::UsoModifica},
        {"scadenze", cli::ComandoScadenze, cli::UsoScadenze},
        {"cancella", cli::ComandoCancella, cli::UsoCancella},
        {"cancella-selezione", cli::ComandoCancellaSelezione, cli::UsoCancellaSelezione},
        {"cambia-stato", cli::ComandoCambiaStato, cli::UsoCambiaStato},
        {"nuovo", cli::ComandoNuovo, cli::UsoNuovo},
        {"compatta", cli::ComandoCompatta, cli::UsoCompatta},
        {"backup", cli::ComandoBackup, cli::UsoBackup},
        {"backup-elenco", cli::ComandoBackupElenco, cli::UsoBackupElenco},
        {"ripristina", cli::ComandoRipristina, cli::UsoRipristina},
        {"sposta", cli::ComandoSposta, cli::UsoSposta},
        {"importa", cli::ComandoImporta, cli::UsoImporta},
        {"importa-csv", cli::ComandoImportaCsv, cli::UsoImportaCsv},
        {"importa-fatture", cli::ComandoImportaFatture, cli::UsoImportaFatture},
    };
    return comandi;
}

void Aiuto(QTextStream& out) {
    out << "Tarvenna: scadenzario di pagamenti e incassi, da riga di comando.\n\n"
           "uso: tarvenna-cli COMANDO ARGOMENTI\n\ncomandi:\n";
    for (const Comando& c : Comandi()) {
        out << "  " << c.uso << "\n";
    }
    out << "\nSu un archivio protetto da password ogni comando la chiede (o la legge dalla "
           "variabile\nTARVENNA_PASSWORD) e senza quella giusta non lavora. Un archivio "
           "occupato da un'altra copia\ndel programma viene atteso fino a 30 secondi "
           "(TARVENNA_ATTESA_SECONDI per cambiarli).\n";
    out << "\nUn archivio su un server PostgreSQL (un file .pgarchivio o un indirizzo "
           "postgresql://)\nprende la password dell'utente da ~/.pgpass, PGPASSFILE o "
           "PGPASSWORD; altrimenti la chiede\nallo stesso modo.\n";
    out << "\nEsce con 0 se riesce, 1 se l'operazione non riesce, 2 se gli argomenti sono "
           "errati.\n";
    out.flush();
}
}  // namespace

int main(int argc, char* argv[]) {
    // Drawing a printout needs fonts and the printer list its platform, hence a GUI application;
    // the tool never opens a window, so it does not need a display either. Every other command
    // stays a plain console program.
    const bool stampa =
        argc > 1 && (qstrcmp(argv[1], "stampa") == 0 || qstrcmp(argv[1], "stampanti") == 0);
#ifdef Q_OS_WIN
    // Windows' own platform draws without showing anything, with the system's fonts; the
    // console shows the UTF-8 the tool writes. Lines end in "\n" as on every other system, for
    // the scripts that read them.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    if (stampa && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#endif
    std::unique_ptr<QCoreApplication> applicazione =
        stampa ? std::make_unique<QGuiApplication>(argc, argv)
               : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *applicazione;
    QTextStream out(stdout);
    QTextStream err(stderr);

    Contesto c;
    cli::DialoghiConsole dialoghi(err);
    c.dialoghi = &dialoghi;
    qint64 ultimoAvviso = 0;
    c.MostraAttesa = [&] {
        const qint64 adesso = QDateTime::currentMSecsSinceEpoch();
        if (adesso - ultimoAvviso >= 1000) {
            err << "Attendere... Database Occupato" << Qt::endl;
            ultimoAvviso = adesso;
        }
    };
    // The preparation of an older archive, said once on one line however many pieces it builds.
    bool lavoroDetto = false;
    c.MostraLavoro = [&](const QString& testo) {
        if (!testo.isEmpty() && !lavoroDetto) {
            err << QString(testo).replace(QLatin1Char('\n'), QLatin1Char(' ')) << Qt::endl;
            lavoroDetto = true;
        }
    };
    // How long a busy archive is waited for: 30 seconds, as the program's window, unless the
    // environment says otherwise (a script that would rather fail at once, the tests).
    bool numero = false;
    const double attesa = qEnvironmentVariable("TARVENNA_ATTESA_SECONDI").toDouble(&numero);
    if (numero && attesa >= 0) {
        c.AttesaMassimaSecondi = attesa;
    }
    c.Termina = [&](int codice) {
        out.flush();
        err.flush();
        std::exit(codice);
    };

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.front() == QLatin1String("--help") ||
        args.front() == QLatin1String("-h") || args.front() == QLatin1String("aiuto")) {
        Aiuto(out);
        return args.isEmpty() ? cli::Uso : cli::Successo;
    }
    const QString nome = args.takeFirst();
    cli::Ambiente ambiente{c, out, err};
    for (const Comando& comando : Comandi()) {
        if (nome == QLatin1String(comando.nome)) {
            if (args.contains(QLatin1String("--help"))) {
                out << "uso: tarvenna-cli " << comando.uso << Qt::endl;
                return cli::Successo;
            }
            return comando.esegui(ambiente, args);
        }
    }
    err << "comando sconosciuto: " << nome << " (tarvenna-cli --help per l'elenco)" << Qt::endl;
    return cli::Uso;
}
