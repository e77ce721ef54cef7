// Speed of the schedule on large archives: the whole refresh of the main window (rows into the
// grid's model, count, totals), `tarvenna-cli elenca`, a save, and the delete of all movements
// shown for a month, on archives of 10 000, 100 000 and 1 000 000 movements. The same queries run
// by the sqlite3 shell on the same file give the yardstick; the memory the rows take is set against
// their text.
//
//   bench_scadenzario CARTELLA [MOVIMENTI ...]
//
// The archives are generated in CARTELLA once and reused by later runs.

#include <malloc.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "Generatore.h"
#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/Versione.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "schedule/Griglia.h"
#include "schedule/Movimenti.h"
#include "schedule/Selezione.h"

namespace {

using generatore::AnnoCorrente;
using generatore::Genera;

QTextStream out(stdout);

class DialoghiMuti : public Dialoghi {
  public:
    Risposta Messaggio(const QString& testo, Icona, Pulsanti, const QString&) override {
        out << "messaggio: " << testo << Qt::endl;
        return Risposta::No;
    }
    QString ChiediTesto(const QString&, const QString&, const QString&) override { return {}; }
    QString ScegliCartella(const QString&, const QString&) override { return {}; }
    QString ScegliFile(const QString&, const QString&, const QString&) override { return {}; }
};

double Millisecondi(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The median of `volte` runs, in milliseconds; `prima` runs untimed before each one.
template <class Prima, class Lavoro>
double Mediana(int volte, Prima prima, Lavoro lavoro) {
    std::vector<double> tempi;
    for (int i = 0; i < volte; ++i) {
        prima();
        QElapsedTimer t;
        t.start();
        lavoro();
        tempi.push_back(Millisecondi(t));
    }
    std::sort(tempi.begin(), tempi.end());
    return tempi.at(tempi.size() / 2);
}
template <class Lavoro>
double Mediana(int volte, Lavoro lavoro) {
    return Mediana(
        volte, [] {}, lavoro);
}

// The conditions with their values written in, for the sqlite3 shell.
QString ConValori(const Condizioni& cond) {
    QString sql;
    qsizetype n = 0;
    for (const QChar ch : cond.sql) {
        if (ch == QLatin1Char('?')) {
            const QVariant& v = cond.parametri.at(n++);
            sql += v.typeId() == QMetaType::QString
                       ? QLatin1Char('\'') + RaddoppiaApici(v.toString()) + QLatin1Char('\'')
                       : v.toString();
        } else {
            sql += ch;
        }
    }
    return sql;
}

// What the refresh asks of the archive, as plain SQL: the grid's rows, the count, the two
// totals.
QString QueryAggiornamento(const Filtro& f) {
    const QString cond = ConValori(QuerySelezione(f));
    return QStringLiteral(
               "SELECT Indice, DataScadenza, Descrizione, CliFor, Riferimento, "
               "ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso FROM TabellaMovimenti "
               "WHERE Indice > 0%1%2;\n"
               "SELECT count(*) FROM TabellaMovimenti WHERE Indice > 0%1;\n"
               "SELECT sum(Incasso) FROM TabellaMovimenti WHERE Incasso <> 0 AND Indice > 0%1;\n"
               "SELECT sum(Pagamento) FROM TabellaMovimenti WHERE Pagamento <> 0 AND "
               "Indice > 0%1;\n")
        .arg(cond, OrdineGriglia(f));
}

// A program run with its output thrown away, as `program args > /dev/null`.
double TempoProcesso(const QString& programma, const QStringList& argomenti) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(programma, argomenti);
    p.waitForFinished(-1);
    const double ms = Millisecondi(t);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        out << programma << " non riuscito: " << p.readAllStandardError() << Qt::endl;
    }
    return ms;
}

// Peak and current resident size of this process, in kB.
qint64 VoceStatus(const char* voce) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& riga : f.readAll().split('\n')) {
        if (riga.startsWith(voce)) {
            return riga.mid(static_cast<qsizetype>(qstrlen(voce)))
                .trimmed()
                .split(' ')
                .front()
                .toLongLong();
        }
    }
    return -1;
}

qint64 HeapInUso() {
    return static_cast<qint64>(mallinfo2().uordblks);
}

struct Aggiornamento {
    qint64 righe = 0;
    qint64 numero = 0;
};

// The refresh chain of the main window, all of it.
Aggiornamento Aggiorna(Contesto& c, const Filtro& f, ModelloMovimenti& modello) {
    std::vector<RigaMovimento> righe;
    Totali totali;
    if (!CaricaSelezione(c, f, righe, totali).ok()) {
        out << "aggiornamento non riuscito" << Qt::endl;
        std::exit(1);
    }
    modello.Imposta(std::move(righe));
    return {static_cast<qint64>(modello.Righe().size()), totali.numero};
}

void Riga(const QString& cosa, double programma, double sqlite) {
    out << QStringLiteral("  %1 %2 ms").arg(cosa, -38).arg(programma, 9, 'f', 1);
    if (sqlite > 0) {
        out << QStringLiteral("   sqlite3 %1 ms   rapporto %2")
                   .arg(sqlite, 9, 'f', 1)
                   .arg(programma / sqlite, 0, 'f', 2);
    }
    out << Qt::endl;
}

void Misura(Contesto& c, const QString& cartella, int numero) {
    const QString percorso = QDir(cartella).filePath(QStringLiteral("Bench-%1.mdb").arg(numero));
    if (!QFile::exists(percorso)) {
        out << "genero " << percorso << " ..." << Qt::endl;
        QElapsedTimer t;
        t.start();
        Genera(c, percorso, numero);
        out << "  generato in " << Millisecondi(t) / 1000 << " s" << Qt::endl;
    }
    c.PercorsoArchivio = percorso;
    const int volte = numero >= 1000000 ? 3 : 5;
    const int anno = AnnoCorrente() - 2;
    out << "\n"
        << numero << " movimenti (" << QFileInfo(percorso).size() / 1024 << " kB), "
        << "mediana di " << volte << " prove" << Qt::endl;

    // Memory first, in a fresh heap: what the rows of the default view take.
    {
        malloc_trim(0);
        const qint64 heapPrima = HeapInUso();
        const qint64 rssPrima = VoceStatus("VmRSS:");
        ModelloMovimenti modello;
        Aggiorna(c, Filtro{}, modello);
        const qint64 heapDopo = HeapInUso();
        const qint64 rssDopo = VoceStatus("VmRSS:");
        qint64 utf8 = 0;
        qint64 utf16 = 0;
        for (const RigaMovimento& r : modello.Righe()) {
            const QString campi[] = {
                QString::number(r.Indice), r.DataScadenza, r.Descrizione, r.CliFor, r.Riferimento,
                r.ModalitaPagamento,       r.Pagamento,    r.Incasso,     r.Stato};
            for (const QString& campo : campi) {
                utf8 += campo.toUtf8().size() + 1;  // and its tab or line end
                utf16 += campo.size() * 2;
            }
        }
        const qint64 righe = static_cast<qint64>(modello.Righe().size());
        out << QStringLiteral(
                   "  memoria delle %1 righe: %2 kB (RSS +%3 kB, picco %4 kB); testo "
                   "%5 kB in UTF-8, %6 kB in UTF-16; %7 byte per riga; rapporto "
                   "%8 sul testo UTF-8")
                   .arg(righe)
                   .arg((heapDopo - heapPrima) / 1024)
                   .arg(rssDopo - rssPrima)
                   .arg(VoceStatus("VmHWM:"))
                   .arg(utf8 / 1024)
                   .arg(utf16 / 1024)
                   .arg(righe > 0 ? (heapDopo - heapPrima) / righe : 0)
                   .arg(utf8 > 0 ? static_cast<double>(heapDopo - heapPrima) / utf8 : 0, 0, 'f', 2)
            << Qt::endl;
    }

    Filtro predefinito;
    Filtro unAnno;
    unAnno.AnnoRif = QString::number(anno);
    for (const auto& [nome, f] :
         {std::pair{QStringLiteral("aggiornamento aperti"), predefinito},
          std::pair{QStringLiteral("aggiornamento anno %1").arg(anno), unAnno}}) {
        ModelloMovimenti modello;
        Aggiornamento esito;
        const double ms = Mediana(volte, [&] { esito = Aggiorna(c, f, modello); });
        const double sq = Mediana(volte, [&] {
            TempoProcesso(QStringLiteral("sqlite3"), {percorso, QueryAggiornamento(f)});
        });
        Riga(QStringLiteral("%1 (%2 righe)").arg(nome).arg(esito.righe), ms, sq);
    }

    // The command-line listing of the default view, end to end, against the shell's.
    {
        const double cli = Mediana(volte, [&] {
            TempoProcesso(QStringLiteral(TARVENNA_CLI), {QStringLiteral("elenca"), percorso});
        });
        const double sq = Mediana(volte, [&] {
            TempoProcesso(QStringLiteral("sqlite3"), {percorso, QueryAggiornamento(Filtro{})});
        });
        Riga(QStringLiteral("tarvenna-cli elenca > /dev/null"), cli, sq);
    }

    // Writes go to a copy, so the archive stays as generated.
    const QString copia = QDir(cartella).filePath(QStringLiteral("Copia-%1.mdb").arg(numero));
    const auto copiaFresca = [&] {
        QFile::remove(copia);
        QFile::copy(percorso, copia);
    };
    copiaFresca();
    c.PercorsoArchivio = copia;
    int n = 0;
    const double salva = Mediana(volte, [&] {
        Movimento m;
        m.DataScadenza = QDate::currentDate();
        m.Descrizione = QStringLiteral("Fattura di prova %1").arg(++n);
        m.CliFor = QStringLiteral("Cliente nuovo %1").arg(n);
        m.Incasso = 1234.5;
        m.Stato = QStringLiteral("Insoluto");
        if (!SalvaMovimento(c, m).ok()) {
            out << "salvataggio non riuscito" << Qt::endl;
        }
    });
    Riga(QStringLiteral("salvataggio di un movimento"), salva, 0);

    Filtro mese;
    mese.AnnoRif = QString::number(anno);
    const Periodo giugno = PeriodoMese(6, mese.AnnoRif);
    mese.DaData = giugno.DaData;
    mese.AData = giugno.AData;
    qint64 cancellati = 0;
    const double cancella = Mediana(volte, copiaFresca, [&] {
        if (!CancellaMovimentiSelezione(c, mese, &cancellati).ok()) {
            out << "cancellazione non riuscita" << Qt::endl;
        }
    });
    const double cancellaSq = Mediana(volte, copiaFresca, [&] {
        TempoProcesso(QStringLiteral("sqlite3"),
                      {copia, QStringLiteral("DELETE FROM TabellaMovimenti WHERE Indice > 0") +
                                  ConValori(QuerySelezione(mese))});
    });
    Riga(QStringLiteral("cancellazione di giugno %1 (%2)").arg(anno).arg(cancellati), cancella,
         cancellaSq);
    QFile::remove(copia);
    c.PercorsoArchivio = percorso;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "uso: bench_scadenzario CARTELLA [MOVIMENTI ...]" << Qt::endl;
        return 2;
    }
    const QString cartella = args.takeFirst();
    QDir().mkpath(cartella);
    std::vector<int> numeri;
    for (const QString& a : std::as_const(args)) {
        numeri.push_back(a.toInt());
    }
    if (numeri.empty()) {
        numeri = {10000, 100000, 1000000};
    }

    Contesto c;
    DialoghiMuti dialoghi;
    c.dialoghi = &dialoghi;
    c.Termina = [](int codice) { std::exit(codice); };
    for (const int numero : numeri) {
        Misura(c, cartella, numero);
    }
    return 0;
}
