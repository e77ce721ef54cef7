// The archive's per-day summary of the movements against the movements themselves: the count and
// totals it gives for a selection are those of reading every row, whoever wrote the rows and
// however (the program, another copy, plain SQL, a writer killed half-way), and a selection it
// cannot answer is counted from the rows.
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/RiepilogoMovimenti.h"
#include "core/DateImporti.h"
#include "schedule/Griglia.h"
#include "schedule/Riepilogo.h"
#include "schedule/Scadenze.h"
#include "support/ArchivioTemporaneo.h"
#include "support/FiltroDiProva.h"
#include "support/ServerDiProva.h"

Q_DECLARE_METATYPE(Filtro)

namespace {
// The count and totals of reading every row of the selection, and the exact sums of its amounts
// in units of 1/10000 (of amounts that are whole units).
struct Scansione {
    Totali totali;
    qint64 pagamenti = 0;
    qint64 incassi = 0;
};

Scansione Scandisci(Contesto& c, const Filtro& f) {
    Scansione s;
    const ErroreDB e = PercorriSelezione(
        c, f,
        [&] {
            s.pagamenti = 0;
            s.incassi = 0;
        },
        [&](const CelleMovimento& m) {
            s.pagamenti += std::llround(m.Pagamento * 10000);
            s.incassi += std::llround(m.Incasso * 10000);
        },
        s.totali);
    if (!e.ok()) {
        qWarning("%s", qPrintable(e.descrizione));
    }
    return s;
}

// Whether the summary answered, and what.
bool DalRiepilogo(Contesto& c, const Filtro& f, Totali& t) {
    bool risposto = false;
    const ErroreDB e =
        Opera(c, Modo::Lettura, [&](Archivio& a) { risposto = TotaliDalRiepilogo(a, f, t); });
    if (!e.ok()) {
        qWarning("%s", qPrintable(e.descrizione));
    }
    return e.ok() && risposto;
}

// The summary gives exactly what the scan gives: the same texts in the boxes, the same count,
// and amounts that are the exact sums.
void ConfrontaConScansione(Contesto& c, const Filtro& f, const char* caso) {
    const Scansione s = Scandisci(c, f);
    Totali t;
    QVERIFY2(DalRiepilogo(c, f, t), caso);
    QCOMPARE(t.numero, s.totali.numero);
    QCOMPARE(t.TotaleMovimenti, s.totali.TotaleMovimenti);
    QCOMPARE(t.TotaleIncassi, s.totali.TotaleIncassi);
    QCOMPARE(t.TotalePagamenti, s.totali.TotalePagamenti);
    QCOMPARE(t.Saldo, s.totali.Saldo);
    QCOMPARE(t.incassi, static_cast<double>(s.incassi) / 10000);
    QCOMPARE(t.pagamenti, static_cast<double>(s.pagamenti) / 10000);
    // And the routines of the boxes give the same.
    Totali conteggio;
    Totali totali;
    QVERIFY(CalcolaTotaleMovimenti(c, f, conteggio).ok());
    QVERIFY(CalcolaTotali(c, f, totali).ok());
    QCOMPARE(conteggio.TotaleMovimenti, s.totali.TotaleMovimenti);
    QCOMPARE(totali.TotaleIncassi, s.totali.TotaleIncassi);
    QCOMPARE(totali.TotalePagamenti, s.totali.TotalePagamenti);
    QCOMPARE(totali.Saldo, s.totali.Saldo);
}

Filtro ApertiEChiusi(Filtro f) {
    f.ApertiEChiusi = true;
    return f;
}

// Every kind of selection the summary answers, over the years the tests write.
QList<QPair<QByteArray, Filtro>> Selezioni() {
    QList<QPair<QByteArray, Filtro>> s;
    const auto aggiungi = [&](const QByteArray& nome, const Filtro& f) {
        s.append({nome, f});
        s.append({nome + " (chiusi)", [f] {
                      Filtro g = f;
                      g.Chiusi = true;
                      return g;
                  }()});
        s.append({nome + " (aperti e chiusi)", ApertiEChiusi(f)});
    };
    aggiungi("tutto", FiltroDiProva({}));
    for (const char* anno : {"2023", "2024", "2025"}) {
        aggiungi(QByteArray("anno ") + anno, FiltroDiProva({{"anno", QString::fromLatin1(anno)}}));
    }
    aggiungi("anno che non è un anno", FiltroDiProva({{"anno", QStringLiteral("duemila")}}));
    aggiungi("un giorno", FiltroDiProva({{"da", QStringLiteral("05/03/2024")},
                                         {"a", QStringLiteral("05/03/2024")}}));
    aggiungi("un trimestre", FiltroDiProva({{"da", QStringLiteral("01/01/2024")},
                                            {"a", QStringLiteral("31/03/2024")}}));
    aggiungi("dal", FiltroDiProva({{"da", QStringLiteral("15/06/2024")}}));
    aggiungi("al", FiltroDiProva({{"a", QStringLiteral("15/06/2024")}}));
    aggiungi("solo incassi", FiltroDiProva({{"incassi", {}}}));
    aggiungi("solo pagamenti", FiltroDiProva({{"pagamenti", {}}}));
    aggiungi("incassi e pagamenti", FiltroDiProva({{"incassi", {}}, {"pagamenti", {}}}));
    aggiungi("incassi di un anno",
             FiltroDiProva({{"anno", QStringLiteral("2024")}, {"incassi", {}}}));
    aggiungi("pagamenti di un mese", FiltroDiProva({{"da", QStringLiteral("01/03/2024")},
                                                    {"a", QStringLiteral("31/03/2024")},
                                                    {"pagamenti", {}}}));
    return s;
}

void RigheSelezioni() {
    QTest::addColumn<Filtro>("filtro");
    for (const auto& [nome, f] : Selezioni()) {
        QTest::newRow(nome.constData()) << f;
    }
}

// A movement by plain SQL, as a tool would write it: any value in any column, Null included.
void Scrivi(const ArchivioTemporaneo& t, const QVariant& data, const QVariant& pagamento,
            const QVariant& incasso, const QVariant& chiuso) {
    t.Esegui(QStringLiteral("INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, Pagamento, "
                            "Incasso, Chiuso) VALUES (?, 'sql', ?, ?, ?)"),
             {data, pagamento, incasso, chiuso});
}

const QVariant Nullo;
}  // namespace

class TestRiepilogo : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void comeLaScansione_data();
    void comeLaScansione();
    void importiNonEsatti();
    void selezioniCheNonRisponde_data();
    void selezioniCheNonRisponde();
    void costruitoDalControllo();
};

void TestRiepilogo::comeLaScansione_data() {
    RigheSelezioni();
}

// Movements of every kind the selection tells apart, written by the program and by plain SQL,
// then changed and deleted: odd amounts, negative ones, Null dates, Null and other closed flags.
void TestRiepilogo::comeLaScansione() {
    QFETCH(Filtro, filtro);
    ArchivioTemporaneo t;
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "a", "Rossi", 0.1, 0);
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "b", "Rossi", 0.2, 0);
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "c", "Bianchi", 0, 0.125);
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "d", "Bianchi", 0, 0.005, {}, 1);
    t.AggiungiMovimento(QStringLiteral("2024-01-31"), "e", "Verdi", -250, 1000.0001);
    t.AggiungiMovimento(QStringLiteral("2024-06-15"), "f", "Verdi", 1234567.5, 1234567.5);
    t.AggiungiMovimento(QStringLiteral("2023-12-31"), "g", "Verdi", 0, 33.33, {}, 1);
    t.AggiungiMovimento(QStringLiteral("2025-01-01"), "h", "Verdi", 99999999.99, 0);
    t.AggiungiMovimento(QStringLiteral("2024-12-31"), "i", "Verdi", 0, 0);
    Scrivi(t, Nullo, 10.5, 0, 0);
    Scrivi(t, QStringLiteral("2024-06-15"), Nullo, 7.25, 0);
    Scrivi(t, QStringLiteral("2024-06-15"), 3.1, Nullo, Nullo);
    Scrivi(t, QStringLiteral("2024-06-15"), 0, 4.2, 2);
    Scrivi(t, QStringLiteral("2024-06-15"), 0, 4.2, -1);
    Scrivi(t, QStringLiteral("2024-03-05"), -0.0, -0.35, 1);
    // A key of 0 or below is no movement of the selection.
    t.Esegui(
        QStringLiteral("INSERT INTO TabellaMovimenti (Indice, DataScadenza, Pagamento, "
                       "Incasso, Chiuso) VALUES (0, '2024-03-05', 5, 5, 0), (-3, "
                       "'2024-03-05', 6, 6, 0)"));
    ConfrontaConScansione(t.c, filtro, "scritti");

    // Changed: the date, the amounts, the flag, the key; only the state (which the summary
    // does not hold); and deleted.
    t.Esegui(
        QStringLiteral("UPDATE TabellaMovimenti SET DataScadenza = '2024-03-06' WHERE "
                       "Descrizione = 'a'"));
    t.Esegui(
        QStringLiteral("UPDATE TabellaMovimenti SET Pagamento = Pagamento * 2, Incasso = "
                       "-Incasso WHERE Descrizione IN ('b', 'e')"));
    t.Esegui(
        QStringLiteral("UPDATE TabellaMovimenti SET Chiuso = 1 - Chiuso WHERE Descrizione = "
                       "'sql' AND Chiuso IN (0, 1)"));
    t.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Chiuso = NULL WHERE Descrizione = 'g'"));
    t.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Stato = 'Saldato'"));
    t.Esegui(
        QStringLiteral("UPDATE TabellaMovimenti SET Indice = -100 - Indice WHERE Descrizione = 'c'"));
    t.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Indice = 1000 WHERE Indice = 0"));
    t.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti WHERE Descrizione IN ('h', 'i')"));
    ConfrontaConScansione(t.c, filtro, "cambiati");

    t.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti"));
    ConfrontaConScansione(t.c, filtro, "vuoto");
}

// An amount the summary does not hold exactly (not a whole number of 1/10000, or too large):
// the totals of a selection that takes it in come from the rows, and are still right; the count
// still comes from the summary; a selection without it is answered.
void TestRiepilogo::importiNonEsatti() {
    ArchivioTemporaneo t;
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "a", "Rossi", 0.1, 0);
    t.AggiungiMovimento(QStringLiteral("2024-03-06"), "b", "Rossi", 0, 0.00001);
    t.AggiungiMovimento(QStringLiteral("2024-03-07"), "c", "Rossi", 5e12, 0);
    Totali t1;
    QVERIFY(!DalRiepilogo(t.c, FiltroDiProva({{"anno", QStringLiteral("2024")}}), t1));
    for (const char* giorno : {"06/03/2024", "07/03/2024"}) {
        const Filtro f = FiltroDiProva(
            {{"da", QString::fromLatin1(giorno)}, {"a", QString::fromLatin1(giorno)}});
        QVERIFY(!DalRiepilogo(t.c, f, t1));
        const Scansione s = Scandisci(t.c, f);
        Totali totali;
        QVERIFY(CalcolaTotali(t.c, f, totali).ok());
        QCOMPARE(totali.TotaleIncassi, s.totali.TotaleIncassi);
        QCOMPARE(totali.TotalePagamenti, s.totali.TotalePagamenti);
        QCOMPARE(totali.incassi, s.totali.incassi);
        Totali conteggio;
        QVERIFY(CalcolaTotaleMovimenti(t.c, f, conteggio).ok());
        QCOMPARE(conteggio.TotaleMovimenti, QStringLiteral("1"));
    }
    ConfrontaConScansione(t.c, FiltroDiProva({{"a", QStringLiteral("05/03/2024")}}), "esatti");
    // Once gone, the day is answered again.
    t.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti WHERE Descrizione <> 'a'"));
    ConfrontaConScansione(t.c, FiltroDiProva({{"anno", QStringLiteral("2024")}}), "tolti");
}

void TestRiepilogo::selezioniCheNonRisponde_data() {
    QTest::addColumn<Filtro>("filtro");
    QTest::newRow("cliente") << FiltroDiProva({{"clifor", QStringLiteral("Rossi")}});
    QTest::newRow("modalità") << FiltroDiProva({{"modalita", QStringLiteral("Bonifico")}});
    QTest::newRow("stato") << FiltroDiProva({{"stato", QStringLiteral("Saldato")}});
    Filtro ricerca = FiltroDiProva({{"anno", QStringLiteral("2024")}});
    ricerca.Ricerca = QStringLiteral("fattura");
    QTest::newRow("ricerca") << ricerca;
}

// A condition on what the summary does not hold: it says it cannot answer, and the boxes are
// counted from the rows.
void TestRiepilogo::selezioniCheNonRisponde() {
    QFETCH(Filtro, filtro);
    ArchivioTemporaneo t;
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "Fattura 1", "Rossi", 10, 0, "Saldato", 0,
                        "Bonifico");
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "Nota", "Bianchi", 0, 20);
    QVERIFY(!RiepilogoRisponde(filtro));
    Totali totali;
    QVERIFY(!DalRiepilogo(t.c, filtro, totali));
    QVERIFY(CalcolaTotali(t.c, filtro, totali).ok());
    QVERIFY(CalcolaTotaleMovimenti(t.c, filtro, totali).ok());
    QCOMPARE(totali.TotaleMovimenti, QStringLiteral("1"));
    QCOMPARE(totali.TotalePagamenti, QStringLiteral("€ 10,00"));
    QCOMPARE(totali.TotaleIncassi, QStringLiteral("€ 0,00"));
}

// An archive made before the summary, or one whose summary lost a trigger (a server's backup from
// before the summary restored over one that had it takes the triggers away and leaves the table):
// it is not trusted, the structure check builds it whole from the movements, and from then on the
// triggers keep it.
void TestRiepilogo::costruitoDalControllo() {
    const bool server = ServerDiProva::Attivo();
    struct Caso {
        const char* nome;
        QString sql;
    };
    const Caso casi[] = {
        {"senza un trigger",
         server ? QStringLiteral("DROP TRIGGER %1 ON tabellamovimenti")
                      .arg(RiepilogoMovimenti::TriggerModifica.toLower())
                : QStringLiteral("DROP TRIGGER %1").arg(RiepilogoMovimenti::TriggerModifica)},
        {"senza nulla", {}},
    };
    for (const Caso& caso : casi) {
        ArchivioTemporaneo t;
        t.AggiungiMovimento(QStringLiteral("2024-03-05"), "a", "Rossi", 12.5, 0);
        t.AggiungiMovimento(QStringLiteral("2024-03-06"), "b", "Rossi", 0, 7.75, {}, 1);
        if (caso.sql.isEmpty()) {
            for (const QString& sql : Archivio(t.Percorso()).motore().TogliRiepilogoSql()) {
                t.Esegui(sql);
            }
        } else {
            t.Esegui(caso.sql);
        }
        // Written while nothing keeps the summary.
        t.AggiungiMovimento(QStringLiteral("2024-03-05"), "c", "Rossi", 1, 2);
        t.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Chiuso = 0"));
        const Filtro anno = FiltroDiProva({{"anno", QStringLiteral("2024")}});
        Totali totali;
        QVERIFY2(!DalRiepilogo(t.c, anno, totali), caso.nome);
        // The boxes are right all the same.
        QVERIFY(CalcolaTotali(t.c, anno, totali).ok());
        QCOMPARE(totali.TotalePagamenti, QStringLiteral("€ 13,50"));

        const EsitoControllo esito = CreaDB(t.c, {}, false);
        QVERIFY(esito.errore.ok());
        QCOMPARE(esito.saltati, 0);
        ConfrontaConScansione(t.c, anno, caso.nome);
        t.AggiungiMovimento(QStringLiteral("2024-03-07"), "d", "Rossi", 0.3, 0);
        ConfrontaConScansione(t.c, anno, caso.nome);
        // A second check leaves it as it is.
        QVERIFY(CreaDB(t.c, {}, false).errore.ok());
        ConfrontaConScansione(t.c, anno, caso.nome);
    }
}

QTEST_GUILESS_MAIN(TestRiepilogo)
#include "tst_Riepilogo.moc"
