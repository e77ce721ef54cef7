// What one movement saved or deleted costs the grid's rows in memory: a row put in its place in
// the due-date order, one taken out, one found by its values, at each size; and the bytes a row
// holds before and after the first change. Set against the plainest fast way of moving a list
// of four bytes a row by one place (std::vector::insert and erase at the same row), which is the
// least any ordered list must do.
//
//   bench_righe [MOVIMENTI ...]                 rows made in memory, no archive

#include <QCoreApplication>
#include <QTextStream>
#include <random>
#include <vector>

#include "Misure.h"
#include "schedule/Griglia.h"

namespace {

using misure::Millisecondi;
QTextStream out(stdout);

// A movement of a generated schedule: dates spread over a year, customers, methods and states
// that recur, descriptions of their own.
void Riga(RigheMovimenti& righe, qint64 indice, int giorno) {
    const QByteArray data = QStringLiteral("2024-%1-%2")
                                .arg(giorno / 28 % 12 + 1, 2, 10, QLatin1Char('0'))
                                .arg(giorno % 28 + 1, 2, 10, QLatin1Char('0'))
                                .toLatin1();
    const QByteArray descrizione = QByteArray("Fattura ") + QByteArray::number(indice);
    const QByteArray cliente = QByteArray("Cliente ") + QByteArray::number(indice % 500);
    CelleMovimento c;
    c.Indice = indice;
    c.DataScadenza = data;
    c.Descrizione = descrizione;
    c.CliFor = cliente;
    c.ModalitaPagamento = "Bonifico";
    c.Stato = indice % 3 == 0 ? QByteArrayView("Saldato") : QByteArrayView("Insoluto");
    c.Pagamento = static_cast<double>(indice % 1000);
    righe.Aggiungi(c);
}

// Microseconds, the median of `volte` runs.
template <class Lavoro>
double Microsecondi(int volte, Lavoro lavoro) {
    std::vector<double> tempi;
    for (int i = 0; i < volte; ++i) {
        QElapsedTimer t;
        t.start();
        lavoro(i);
        tempi.push_back(Millisecondi(t) * 1000);
    }
    return misure::Mediana(tempi);
}

void Stampa(const QString& cosa, double programma, double pavimento) {
    out << QStringLiteral("  %1 %2 us").arg(cosa, -36).arg(programma, 9, 'f', 1);
    if (pavimento > 0) {
        out << QStringLiteral("   vector     %1 us   rapporto %2")
                   .arg(pavimento, 9, 'f', 1)
                   .arg(programma / pavimento, 0, 'f', 2);
    }
    out << Qt::endl;
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const std::vector<int> numeri =
        misure::NumeriMovimenti(app.arguments().mid(1), {10000, 100000, 1000000, 5000000});
    Filtro perData;
    perData.ordine = Filtro::Ordine::Data;
    constexpr int Volte = 41;
    for (const int numero : numeri) {
        // The rows as the archive gives them in the due-date order: latest date first.
        RigheMovimenti righe;
        for (qint64 i = 0; i < numero; ++i) {
            const int giorno = static_cast<int>((numero - 1 - i) * 336 / numero);
            Riga(righe, numero - i, giorno);
        }
        const double byteLetti = static_cast<double>(righe.MemoriaUsata()) / numero;
        std::mt19937 caso(7);
        std::vector<int> giorni(Volte);
        for (int& g : giorni) {
            g = static_cast<int>(caso() % 336);
        }
        // New movements, each a row of its own, keys above every one there.
        std::vector<RigheMovimenti> nuove(Volte);
        for (int i = 0; i < Volte; ++i) {
            Riga(nuove[static_cast<std::size_t>(i)], numero + 1 + i,
                 giorni[static_cast<std::size_t>(i)]);
        }
        std::vector<qsizetype> posti(Volte);
        // The first change also makes the list of row numbers.
        QElapsedTimer primo;
        primo.start();
        righe.Togli(righe.Inserisci(nuove[0], 0, perData));
        const double primoCambio = Millisecondi(primo) * 1000;
        const double inserisci = Microsecondi(Volte, [&](int i) {
            posti[static_cast<std::size_t>(i)] =
                righe.Inserisci(nuove[static_cast<std::size_t>(i)], 0, perData);
        });
        const double trova = Microsecondi(Volte, [&](int i) {
            const RigheMovimenti& una = nuove[static_cast<std::size_t>(i)];
            if (righe.Trova(una.Indice(0), perData, &una) < 0) {
                std::abort();
            }
        });
        const double togli = Microsecondi(Volte, [&](int i) {
            const RigheMovimenti& una = nuove[static_cast<std::size_t>(i)];
            righe.Togli(righe.Trova(una.Indice(0), perData, &una));
        });
        const double byteDopo = static_cast<double>(righe.MemoriaUsata()) / numero;

        // The floor: the same places in a plain list of four bytes a row.
        std::vector<quint32> lista(static_cast<std::size_t>(numero));
        for (std::size_t i = 0; i < lista.size(); ++i) {
            lista[i] = static_cast<quint32>(i);
        }
        const double inserisciLista = Microsecondi(Volte, [&](int i) {
            lista.insert(lista.begin() + posti[static_cast<std::size_t>(i)], quint32(i));
        });
        const double togliLista = Microsecondi(
            Volte, [&](int i) { lista.erase(lista.begin() + posti[static_cast<std::size_t>(i)]); });

        out << QStringLiteral("%1 righe (%2 byte a riga letti, %3 dopo il primo cambio)")
                   .arg(numero)
                   .arg(byteLetti, 0, 'f', 1)
                   .arg(byteDopo, 0, 'f', 1)
            << Qt::endl;
        Stampa(QStringLiteral("il primo cambio, messa e tolta"), primoCambio, 0);
        Stampa(QStringLiteral("una riga messa al suo posto"), inserisci, inserisciLista);
        Stampa(QStringLiteral("una riga trovata dai suoi valori"), trova, 0);
        Stampa(QStringLiteral("una riga trovata e tolta"), togli, togliLista);
    }
    return 0;
}
