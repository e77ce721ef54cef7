// Speed of server archives (PostgreSQL) on large archives, each against an honest floor: the
// same work done the plainest fast way in the same conditions.
//
//   refresh   the whole refresh of the main window (rows into the grid's model, count, totals)
//             against the same grid query read through libpq in this process (a cursor fetched
//             in batches, as the program does, every column of every row looked at)
//   save      a movement saved and the default view refreshed after it, as from Enter to the
//             refreshed grid
//   move      the archive file moved into the empty database (done once, when generated)
//
//   bench_server HOST:PORTA CARTELLA [MOVIMENTI ...]        default 100000 1000000
//
// The server must trust or know the user "postgres" (a ~/.pgpass line will do); each size gets a
// database "bench_<n>" of its own, made once from the file archive generated in CARTELLA and
// reused by later runs.

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <charconv>
#include <vector>

#include "Aggiornamento.h"
#include "DialoghiMuti.h"
#include "Generatore.h"
#include "Misure.h"
#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/IndirizzoServer.h"
#include "archive/SpostamentoArchivio.h"
#include "core/Contesto.h"
#include "schedule/Griglia.h"
#include "schedule/Movimenti.h"
#include "schedule/Selezione.h"

namespace {

using misure::Mediana;
using misure::Millisecondi;

QTextStream out(stdout);

void Riga(const QString& cosa, double programma, double pavimento, const char* nome) {
    misure::Riga(out, cosa, programma, pavimento, nome);
}

volatile double pozzo = 0;

// The floor: the grid's query through libpq, in one transaction, every column read.
void Pavimento(const IndirizzoServer& i, const QString& sql, const QVariantList& parametri) {
    const QByteArray info = "host=" + i.host.toUtf8() + " port=" + QByteArray::number(i.porta) +
                            " dbname=" + i.database.toUtf8() + " user=" + i.utente.toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    PQclear(PQexec(c, "BEGIN ISOLATION LEVEL REPEATABLE READ"));
    // The program's "?" become "$n"; the grid's query has no "?" in a literal.
    QByteArray testo;
    int n = 0;
    for (const char ch : sql.toUtf8()) {
        if (ch == '?') {
            testo += '$' + QByteArray::number(++n);
        } else {
            testo += ch;
        }
    }
    std::vector<QByteArray> valori;
    std::vector<const char*> puntatori;
    valori.reserve(static_cast<size_t>(parametri.size()));
    for (const QVariant& v : parametri) {
        valori.push_back(v.toString().toUtf8());
        puntatori.push_back(valori.back().constData());
    }
    PQclear(PQexecParams(c, ("DECLARE pavimento NO SCROLL CURSOR FOR " + testo).constData(),
                         static_cast<int>(puntatori.size()), nullptr, puntatori.data(), nullptr,
                         nullptr, 0));
    double letto = 0;
    for (;;) {
        PGresult* r = PQexec(c, "FETCH FORWARD 5000 FROM pavimento");
        const int righe = PQntuples(r);
        for (int k = 0; k < righe; ++k) {
            for (int col = 0; col < PQnfields(r); ++col) {
                const char* v = PQgetvalue(r, k, col);
                const int lunghezza = PQgetlength(r, k, col);
                if (col == 6 || col == 7) {
                    double d = 0;
                    std::from_chars(v, v + lunghezza, d);
                    letto += d;
                } else {
                    letto += lunghezza;
                }
            }
        }
        PQclear(r);
        if (righe == 0) {
            break;
        }
    }
    PQclear(PQexec(c, "COMMIT"));
    PQfinish(c);
    pozzo = pozzo + letto;
}

void Misura(Contesto& c, const QString& hostPorta, const QString& cartella, int numero) {
    IndirizzoServer indirizzo;
    indirizzo.host = hostPorta.section(QLatin1Char(':'), 0, -2);
    indirizzo.porta = hostPorta.section(QLatin1Char(':'), -1).toInt();
    indirizzo.database = QStringLiteral("bench_%1").arg(numero);
    indirizzo.utente = QStringLiteral("postgres");
    const QString server =
        QDir(cartella).filePath(QStringLiteral("Bench-%1.pgarchivio").arg(numero));
    {
        QFile f(server);
        f.open(QIODevice::WriteOnly);
        f.write(TestoFileServer(indirizzo));
    }
    bool vuoto = true;
    try {
        Archivio a(server, Archivio::Apertura::CreaSeManca);
        vuoto = a.SenzaTabelle();
    } catch (const EccezioneDB& e) {
        out << "server non raggiungibile: " << e.errore.descrizione << Qt::endl;
        std::exit(1);
    }
    if (vuoto) {
        const QString file = QDir(cartella).filePath(QStringLiteral("Bench-%1.mdb").arg(numero));
        if (!QFile::exists(file)) {
            out << "genero " << file << " ..." << Qt::endl;
            generatore::Genera(c, file, numero);
        }
        QElapsedTimer t;
        t.start();
        const EsitoSpostamento esito = SpostaArchivio(c, file, server);
        if (!esito.ok()) {
            out << "spostamento non riuscito: " << esito.Messaggio() << Qt::endl;
            std::exit(1);
        }
        Riga(QStringLiteral("spostamento del file nel database"), Millisecondi(t), 0, "");
    }
    c.PercorsoArchivio = server;
    const int volte = numero >= 1000000 ? 3 : 5;
    out << "\n"
        << numero << " movimenti su " << indirizzo.Descrizione() << ", mediana di " << volte
        << " prove" << Qt::endl;

    Filtro predefinito;
    Filtro unAnno;
    unAnno.AnnoRif = QString::number(generatore::AnnoCorrente() - 2);
    const auto motore = CreaMotore(server);
    for (const auto& [nome, f] :
         {std::pair{QStringLiteral("aggiornamento aperti"), predefinito},
          std::pair{QStringLiteral("aggiornamento anno %1").arg(unAnno.AnnoRif), unAnno}}) {
        const QString sql = QStringLiteral(
                                "SELECT Indice, DataScadenza, Descrizione, CliFor, Riferimento, "
                                "ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso FROM "
                                "TabellaMovimenti WHERE Indice > 0") +
                            QuerySelezione(f).sql + OrdineGriglia(f, *motore);
        ModelloMovimenti modello;
        qint64 righe = 0;
        std::vector<double> programma, pavimento;
        for (int i = 0; i < volte; ++i) {
            programma.push_back(Mediana(1, [&] { righe = Aggiorna(c, f, modello).righe; }));
            modello.Imposta({});
            pavimento.push_back(
                Mediana(1, [&] { Pavimento(indirizzo, sql, QuerySelezione(f).parametri); }));
        }
        Riga(QStringLiteral("%1 (%2 righe)").arg(nome).arg(righe), Mediana(programma),
             Mediana(pavimento), "libpq");
    }

    int n = 0;
    ModelloMovimenti modello;
    const double salva = Mediana(volte, [&] {
        Movimento m;
        m.DataScadenza = QDate::currentDate();
        m.Descrizione = QStringLiteral("Fattura di prova %1").arg(++n);
        m.CliFor = QStringLiteral("Cliente nuovo %1").arg(n);
        m.Incasso = 1234.5;
        if (!SalvaMovimento(c, m).ok()) {
            out << "salvataggio non riuscito" << Qt::endl;
        }
        Aggiorna(c, predefinito, modello);
    });
    Riga(QStringLiteral("salvataggio e griglia aggiornata"), salva, 0, "");
    // What the saves added goes away again, so that later runs measure the same archive.
    try {
        Archivio a(server);
        a.Esegui(
            QStringLiteral("DELETE FROM TabellaMovimenti WHERE Descrizione LIKE "
                           "'Fattura di prova %'"));
        a.Esegui(
            QStringLiteral("DELETE FROM TabellaCliFor WHERE RagioneSociale LIKE "
                           "'Cliente nuovo %'"));
    } catch (const EccezioneDB&) {
    }
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList argomenti = app.arguments().mid(1);
    if (argomenti.size() < 2) {
        out << "uso: bench_server HOST:PORTA CARTELLA [MOVIMENTI ...]" << Qt::endl;
        return 2;
    }
    DialoghiMuti dialoghi(out);
    Contesto c;
    c.dialoghi = &dialoghi;
    c.Termina = [](int) {};
    QDir().mkpath(argomenti.at(1));
    for (const int numero : misure::NumeriMovimenti(argomenti.mid(2), {100000, 1000000})) {
        Misura(c, argomenti.at(0), argomenti.at(1), numero);
    }
    return 0;
}
