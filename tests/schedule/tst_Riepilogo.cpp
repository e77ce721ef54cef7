// The archive's per-day summary of the movements against the movements themselves: the count and
// totals it gives for a selection are those of reading every row, whoever wrote the rows and
// however (the program, another copy, plain SQL, a writer killed half-way), and a selection it
// cannot answer is counted from the rows.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/IndirizzoServer.h"
#include "archive/OperazioniArchivio.h"
#include "archive/RiepilogoMovimenti.h"
#include "archive/SpostamentoArchivio.h"
#include "core/DateImporti.h"
#include "schedule/Apertura.h"
#include "schedule/Griglia.h"
#include "schedule/MovimentiCsv.h"
#include "schedule/Riepilogo.h"
#include "schedule/Scadenze.h"
#include "support/ArchivioTemporaneo.h"
#include "support/FileSystemPieno.h"
#include "support/FiltroDiProva.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"

Q_DECLARE_METATYPE(Filtro)

namespace {
// The count and totals of reading every row of the selection, and the exact sums of its amounts
// in units of 1/10000 (of amounts that are whole units).
struct Scansione {
    Totali totali;
    qint64 pagamenti = 0;
    qint64 incassi = 0;
    bool esatta = true;  // every amount a whole number of 1/10000, as the summary holds them
};

// Written out again here, so that a change of the rule in one place shows.
bool Esatto(double x) {
    return std::fabs(x) <= 1e9 && static_cast<double>(std::llround(x * 10000)) / 10000 == x;
}

Scansione Scandisci(Contesto& c, const Filtro& f) {
    Scansione s;
    const ErroreDB e = PercorriSelezione(
        c, f,
        [&] {
            s.pagamenti = 0;
            s.incassi = 0;
            s.esatta = true;
        },
        [&](const CelleMovimento& m) {
            if (!Esatto(m.Pagamento) || !Esatto(m.Incasso)) {
                s.esatta = false;
                return;
            }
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
// and amounts that are the exact sums; it declines a selection holding an amount it does not
// hold exactly, and only such a one. The boxes' routines give what the scan gives either way.
void ConfrontaConScansione(Contesto& c, const Filtro& f, const char* caso) {
    const Scansione s = Scandisci(c, f);
    Totali t;
    QCOMPARE(DalRiepilogo(c, f, t), s.esatta);
    if (s.esatta) {
        QCOMPARE(t.numero, s.totali.numero);
        QCOMPARE(t.TotaleMovimenti, s.totali.TotaleMovimenti);
        QCOMPARE(t.TotaleIncassi, s.totali.TotaleIncassi);
        QCOMPARE(t.TotalePagamenti, s.totali.TotalePagamenti);
        QCOMPARE(t.Saldo, s.totali.Saldo);
        QCOMPARE(t.incassi, static_cast<double>(s.incassi) / 10000);
        QCOMPARE(t.pagamenti, static_cast<double>(s.pagamenti) / 10000);
    }
    Totali conteggio;
    Totali totali;
    QVERIFY2(CalcolaTotaleMovimenti(c, f, conteggio).ok(), caso);
    QVERIFY(CalcolaTotali(c, f, totali).ok());
    QCOMPARE(conteggio.TotaleMovimenti, s.totali.TotaleMovimenti);
    QCOMPARE(totali.TotaleIncassi, s.totali.TotaleIncassi);
    QCOMPARE(totali.TotalePagamenti, s.totali.TotalePagamenti);
    QCOMPARE(totali.Saldo, s.totali.Saldo);
}

// Every selection of Selezioni() and each day of `giorni`, open, closed and both.
void ConfrontaTutte(Contesto& c, const QStringList& giorni, const char* caso);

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

void ConfrontaTutte(Contesto& c, const QStringList& giorni, const char* caso) {
    for (const auto& [nome, f] : Selezioni()) {
        ConfrontaConScansione(c, f, caso);
        if (QTest::currentTestFailed()) {
            qWarning("selezione: %s", nome.constData());
            return;
        }
    }
    for (const QString& giorno : giorni) {
        Filtro f = FiltroDiProva({{"da", giorno}, {"a", giorno}});
        for (int k = 0; k < 3; ++k) {
            f.Chiusi = k == 1;
            f.ApertiEChiusi = k == 2;
            ConfrontaConScansione(c, f, caso);
            if (QTest::currentTestFailed()) {
                qWarning("giorno: %s", qPrintable(giorno));
                return;
            }
        }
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

// Other copies of the program at work on one archive: `numero` lanes, each running one
// tarvenna-cli command after another (insert, instalments, overwrite, delete, change of state,
// delete of a day's selection), chosen at random.
class Corsie : public QObject {
  public:
    Corsie(const QString& archivio, int numero, quint32 seme)
        : archivio_(archivio), caso_(seme), processi_(static_cast<size_t>(numero)) {
        for (auto& p : processi_) {
            p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::MergedChannels);
        }
    }

    // Starts a new command in every lane that has ended its last one; false when `totale`
    // commands have been started and every lane is idle.
    bool Avanza(int totale) {
        bool attivi = false;
        for (auto& p : processi_) {
            if (p->state() != QProcess::NotRunning) {
                attivi = true;
                continue;
            }
            if (p->isOpen()) {
                p->readAll();
            }
            if (avviati_ < totale) {
                p->start(QStringLiteral(TARVENNA_CLI), Comando());
                p->waitForStarted(10000);
                ++avviati_;
                attivi = true;
            }
        }
        return attivi;
    }

    QString Giorno() {
        return QDate(2023, 11, 1)
            .addDays(caso_.bounded(480))
            .toString(QStringLiteral("dd/MM/yyyy"));
    }
    // An amount the program takes, or none.
    QString Importo() {
        if (caso_.bounded(3) == 0) {
            return QStringLiteral("0");
        }
        const qint64 centesimi = caso_.bounded(1, 5000000) * (caso_.bounded(10) == 0 ? -1 : 1);
        return FormattaImporto(static_cast<double>(centesimi) / 100);
    }

  private:
    QStringList Comando() {
        const QString chiave = QString::number(caso_.bounded(1, 400));
        switch (caso_.bounded(10)) {
            case 0:
            case 1:
            case 2:
            case 3: {
                QStringList c{QStringLiteral("inserisci"),   archivio_,
                              QStringLiteral("--scadenza"),  Giorno(),
                              QStringLiteral("--pagamento"), Importo(),
                              QStringLiteral("--incasso"),   Importo()};
                if (caso_.bounded(4) == 0) {
                    c << QStringLiteral("--chiuso");
                }
                if (caso_.bounded(5) == 0) {
                    c << QStringLiteral("--rate") << QStringLiteral("3") << QStringLiteral("--ogni")
                      << QStringLiteral("31");
                }
                return c;
            }
            case 4:
            case 5: {
                QStringList c{QStringLiteral("modifica"), archivio_, chiave};
                switch (caso_.bounded(4)) {
                    case 0:
                        c << QStringLiteral("--scadenza") << Giorno();
                        break;
                    case 1:
                        c << QStringLiteral("--pagamento") << Importo();
                        break;
                    case 2:
                        c << QStringLiteral("--chiuso");
                        break;
                    default:
                        c << QStringLiteral("--aperto") << QStringLiteral("--incasso") << Importo();
                }
                return c;
            }
            case 6:
            case 7:
                return {QStringLiteral("cancella"), archivio_, chiave};
            case 8:
                return {QStringLiteral("cambia-stato"),
                        archivio_,
                        QStringLiteral("Saldato"),
                        QStringLiteral("--anno"),
                        QStringLiteral("2024"),
                        QStringLiteral("--mese"),
                        QString::number(caso_.bounded(1, 13))};
            default: {
                const QString giorno = Giorno();
                return {QStringLiteral("cancella-selezione"),
                        archivio_,
                        QStringLiteral("--dal"),
                        giorno,
                        QStringLiteral("--al"),
                        giorno,
                        QStringLiteral("--aperti-e-chiusi"),
                        QStringLiteral("--conferma"),
                        QStringLiteral("confermo")};
            }
        }
    }

    QString archivio_;
    QRandomGenerator caso_;
    std::vector<std::unique_ptr<QProcess>> processi_;
    int avviati_ = 0;
};

// A write of a tool of its own, by plain SQL on its own connection and in its own transaction:
// values the program never writes (Null dates and flags, flags of 2, amounts of a tenth of a
// cent, too large or not to the 1/10000) and changes of many rows in one statement. A busy
// archive, a conflict or a deadlock with another writer undoes the whole statement, as it
// would for the tool.
void ScritturaDiUnoStrumento(const QString& archivio, QRandomGenerator& caso) {
    const QVariant date[] = {QVariant(), QStringLiteral("2024-03-05"), QStringLiteral("2024-12-31"),
                             QStringLiteral("2025-01-01"), QStringLiteral("2023-12-31")};
    const QVariant importi[] = {QVariant(), 0.0, 0.1, 0.2, -3.3, 0.005, 1234567.891, 1e-5, 2e9};
    const QVariant chiusi[] = {QVariant(), 0, 1, 2};
    const auto uno = [&](const auto& valori) {
        return valori[caso.bounded(static_cast<int>(std::size(valori)))];
    };
    try {
        Archivio a(archivio);
        a.Inizia(true);
        switch (caso.bounded(5)) {
            case 0:
                a.Esegui(
                    QStringLiteral("INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, "
                                   "Pagamento, Incasso, Chiuso) VALUES (?, 'strumento', ?, ?, ?)"),
                    {uno(date), uno(importi), uno(importi), uno(chiusi)});
                break;
            case 1:
                a.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Pagamento = Pagamento + 0.25, "
                                        "Incasso = -Incasso WHERE Indice % 7 = ?"),
                         {caso.bounded(7)});
                break;
            case 2:
                a.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET DataScadenza = ?, Chiuso = ? "
                                        "WHERE Indice = ?"),
                         {uno(date), uno(chiusi), caso.bounded(1, 400)});
                break;
            case 3:
                a.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti WHERE Indice = ?"),
                         {caso.bounded(1, 400)});
                break;
            default:
                a.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Chiuso = 1 - Chiuso, Stato = "
                                        "'x' WHERE Chiuso IN (0, 1) AND Indice % 5 = ?"),
                         {caso.bounded(5)});
        }
        a.Conferma();
    } catch (const EccezioneDB&) {
    }
}

// The days the writers write on, each compared by itself.
QStringList GiorniScritti(const ArchivioTemporaneo& t) {
    QStringList giorni;
    for (const QVariantList& r :
         t.Righe(QStringLiteral("SELECT DISTINCT DataScadenza FROM TabellaMovimenti WHERE "
                                "DataScadenza IS NOT NULL ORDER BY DataScadenza"))) {
        giorni << TestoData(QDate::fromString(r.value(0).toString(), Qt::ISODate));
    }
    return giorni;
}
}  // namespace

class TestRiepilogo : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void comeLaScansione();
    void importiNonEsatti();
    void selezioniCheNonRisponde_data();
    void selezioniCheNonRisponde();
    void costruitoDalControllo();
    void costruitoAllApertura();
    void scadenze();
    void scrittoriConcorrenti();
    void scrittoriUccisi();
    void copieERipristini();
    void costruzioneCheFallisce_data();
    void costruzioneCheFallisce();
    void altriUtentiDelServer();
};

// Movements of every kind the selection tells apart, written by the program and by plain SQL,
// then changed and deleted: odd amounts, negative ones, Null dates, Null and other closed flags.
void TestRiepilogo::comeLaScansione() {
    // One archive through every step, each compared on every selection: building one for each
    // selection would only repeat the same writes.
    const QStringList giorni{QStringLiteral("05/03/2024"), QStringLiteral("06/03/2024"),
                             QStringLiteral("15/06/2024")};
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
    ConfrontaTutte(t.c, giorni, "scritti");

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
    t.Esegui(QStringLiteral(
        "UPDATE TabellaMovimenti SET Indice = -100 - Indice WHERE Descrizione = 'c'"));
    t.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Indice = 1000 WHERE Indice = 0"));
    t.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti WHERE Descrizione IN ('h', 'i')"));
    ConfrontaTutte(t.c, giorni, "cambiati");

    // Emptied at once: on a server by TRUNCATE too, which fires no delete trigger.
    t.Esegui(ServerDiProva::Attivo() ? QStringLiteral("TRUNCATE TabellaMovimenti")
                                     : QStringLiteral("DELETE FROM TabellaMovimenti"));
    ConfrontaTutte(t.c, giorni, "vuoto");
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "dopo", "Rossi", 0.1, 0.2);
    ConfrontaTutte(t.c, giorni, "dopo averlo vuotato");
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
// before the summary restored over one that had it takes the triggers away and leaves the table)
// or, on a file, the index its readings use:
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
        {"senza l'indice delle date",
         server ? QString() : QStringLiteral("DROP INDEX ") + RiepilogoMovimenti::IndiceDate},
    };
    for (const Caso& caso : casi) {
        if (server && caso.sql.isEmpty() && QByteArray(caso.nome) != "senza nulla") {
            continue;  // a server's summary has no such index
        }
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

// An archive of this version that lacks the summary (another copy wrote it before the summary
// was kept) gets it at the main window's opening, without the structure check's message, and at
// the command line's.
// The user is told while it is built, and the notice is gone once it is.
void TestRiepilogo::costruitoAllApertura() {
    ArchivioTemporaneo t;
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "a", "Rossi", 12.5, 0);
    for (const QString& sql : Archivio(t.Percorso()).motore().TogliRiepilogoSql()) {
        t.Esegui(sql);
    }
    t.Esegui(QStringLiteral("DROP INDEX TabellaMovimenti_DataScadenza"));
    t.AggiungiMovimento(QStringLiteral("2024-03-06"), "b", "Rossi", 0, 7.75);
    QStringList avvisi;
    t.c.MostraLavoro = [&avvisi](const QString& testo) { avvisi << testo; };
    const RisultatoApertura r = ApriScadenzario(t.c, [&t] { return CreaDB(t.c, {}, false); });
    QCOMPARE(int(r.esito), int(EsitoApertura::Aperta));
    QVERIFY2(t.dialoghi.chiesti.isEmpty(), qPrintable(t.dialoghi.Ultimo()));
    ConfrontaTutte(t.c, {QStringLiteral("05/03/2024"), QStringLiteral("06/03/2024")}, "apertura");
    // The index, then the summary.
    QCOMPARE(avvisi, QStringList({AvvisoPreparazione, QString(), AvvisoPreparazione, QString()}));
    // An archive with every piece is opened with nothing said.
    avvisi.clear();
    QCOMPARE(int(ApriScadenzario(t.c, [&t] { return CreaDB(t.c, {}, false); }).esito),
             int(EsitoApertura::Aperta));
    QCOMPARE(avvisi, QStringList());
    t.c.MostraLavoro = {};

    // And at the opening of any command of the command line.
    t.Esegui(Archivio(t.Percorso()).motore().TogliRiepilogoSql().front());
    t.AggiungiMovimento(QStringLiteral("2024-03-06"), "c", "Rossi", 0, 1.5);
    t.Esegui(QStringLiteral("DROP INDEX TabellaMovimenti_DataScadenza"));
    QProcess p;
    p.start(QStringLiteral(TARVENNA_CLI), {QStringLiteral("elenca"), t.Percorso()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    ConfrontaTutte(t.c, {QStringLiteral("06/03/2024")}, "riga di comando");
    // Said once, on one line, for both pieces.
    const QString detto = QString(AvvisoPreparazione).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()).trimmed(), detto);
    // And nothing at the next command.
    p.start(QStringLiteral(TARVENNA_CLI), {QStringLiteral("elenca"), t.Percorso()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
}

// The notice of what is overdue and due soon, from the summary, says what the movements say.
void TestRiepilogo::scadenze() {
    ArchivioTemporaneo t;
    const QDate oggi(2024, 3, 5);
    t.AggiungiMovimento(QStringLiteral("2024-03-04"), "ieri", "Rossi", 0.1, 0);
    t.AggiungiMovimento(QStringLiteral("2023-01-04"), "vecchio", "Rossi", 0.2, 5);
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "oggi", "Rossi", 0, 0.125);
    t.AggiungiMovimento(QStringLiteral("2024-03-12"), "fra una settimana", "Rossi", 3, 0);
    t.AggiungiMovimento(QStringLiteral("2024-03-13"), "fra otto giorni", "Rossi", 4, 0);
    t.AggiungiMovimento(QStringLiteral("2024-03-04"), "chiuso", "Rossi", 5, 5, {}, 1);
    Scrivi(t, Nullo, 10, 10, 0);
    Scrivi(t, QStringLiteral("2024-03-06"), 10, 10, Nullo);
    Scrivi(t, QStringLiteral("2024-03-06"), -2.5, 1, 2);
    const auto leggi = [&](int giorni) {
        RiepilogoScadenze r;
        const ErroreDB e = CaricaRiepilogoScadenze(t.c, oggi, giorni, r);
        if (!e.ok()) {
            qWarning("%s", qPrintable(e.descrizione));
        }
        return r;
    };
    const int giorni[] = {0, 1, 7, 366};
    QList<RiepilogoScadenze> dalRiepilogo;
    for (const int g : giorni) {
        dalRiepilogo << leggi(g);
    }
    // Overdue: yesterday's and last year's open ones; due soon: today's, a week ahead and the
    // flag of 2 (open, as it is not 1). A Null flag is neither open nor closed.
    QCOMPARE(dalRiepilogo.at(2).scaduti, 2);
    QCOMPARE(dalRiepilogo.at(2).inScadenza, 3);
    // Without a trigger the summary is not trusted: the movements are read.
    t.Esegui(Archivio(t.Percorso()).motore().TogliRiepilogoSql().front());
    for (qsizetype i = 0; i < std::ssize(giorni); ++i) {
        const RiepilogoScadenze letto = leggi(giorni[i]);
        const RiepilogoScadenze& r = dalRiepilogo.at(i);
        QCOMPARE(TestoRiepilogoScadenze(r, giorni[i]), TestoRiepilogoScadenze(letto, giorni[i]));
        QCOMPARE(r.scaduti, letto.scaduti);
        QCOMPARE(r.inScadenza, letto.inScadenza);
        QVERIFY(std::fabs(r.incassiScaduti - letto.incassiScaduti) < 1e-9);
        QVERIFY(std::fabs(r.pagamentiInScadenza - letto.pagamentiInScadenza) < 1e-9);
    }
}

// Several copies of the program and a tool of its own writing at once, in every way they can:
// afterwards the summary agrees with the movements for every selection and every day.
void TestRiepilogo::scrittoriConcorrenti() {
    ArchivioTemporaneo t;
    const quint32 seme = QRandomGenerator::global()->generate();
    qInfo("seme %u", seme);
    QRandomGenerator caso(seme);
    Corsie corsie(t.Percorso(), 6, seme + 1);
    for (int i = 0; i < 150; ++i) {
        t.AggiungiMovimento(
            QDate::fromString(corsie.Giorno(), QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate),
            "iniziale", "Rossi", LeggiImporto(corsie.Importo()), LeggiImporto(corsie.Importo()), {},
            i % 3 == 0 ? 1 : 0);
    }
    int strumento = 0;
    while (corsie.Avanza(90)) {
        ScritturaDiUnoStrumento(t.Percorso(), caso);
        ++strumento;
        QTest::qWait(15);
    }
    qInfo("%d scritture dello strumento", strumento);
    ConfrontaTutte(t.c, GiorniScritti(t), "scrittori");
}

// Writers killed (SIGKILL) in the middle of their write transaction, an import of many rows and
// the delete of a whole year, at random moments: whatever each had written is undone with it,
// in the summary as in the movements.
void TestRiepilogo::scrittoriUccisi() {
    ArchivioTemporaneo t;
    RigheMovimenti righe;
    for (int i = 0; i < 20000; ++i) {
        RigaMovimento r;
        r.DataScadenza = TestoData(QDate(2024, 1, 1).addDays(i % 366));
        r.Descrizione = QStringLiteral("Importato %1").arg(i);
        r.Pagamento = i % 2 == 0 ? FormattaImporto(i / 100.0 + 0.05) : QString();
        r.Incasso = i % 3 == 0 ? FormattaImporto(i / 10.0) : QString();
        r.Chiuso = i % 4 == 0 ? 1 : 0;
        righe.Aggiungi(r);
    }
    const QString csv = QDir(t.Cartella()).filePath(QStringLiteral("movimenti.csv"));
    QVERIFY(ScriviCsv(csv, righe).ok());
    QRandomGenerator caso(QRandomGenerator::global()->generate());
    int uccisi = 0;
    for (int giro = 0; giro < 6; ++giro) {
        const QStringList comando =
            giro % 2 == 0 ? QStringList{QStringLiteral("importa-csv"), t.Percorso(), csv}
                          : QStringList{QStringLiteral("cancella-selezione"),
                                        t.Percorso(),
                                        QStringLiteral("--anno"),
                                        QStringLiteral("2024"),
                                        QStringLiteral("--aperti-e-chiusi"),
                                        QStringLiteral("--conferma"),
                                        QStringLiteral("confermo")};
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(TARVENNA_CLI), comando);
        QVERIFY(p.waitForStarted(10000));
        if (!p.waitForFinished(static_cast<int>(caso.bounded(5, 300)))) {
            p.kill();
            p.waitForFinished(10000);
            ++uccisi;
        }
        ConfrontaTutte(t.c, {QStringLiteral("01/01/2024"), QStringLiteral("31/12/2024")}, "ucciso");
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    qInfo("%d scrittori uccisi", uccisi);
    QVERIFY(uccisi > 0);
}

// Every way an archive is rewritten whole keeps the summary in step with the movements: the
// restore of a backup (an archive file's pages, a server's dump, whose trigger function comes back
// with it), a backup from before the summary (not trusted once restored, built again at the next
// opening), the compaction, the move into a new archive.
void TestRiepilogo::copieERipristini() {
    ArchivioTemporaneo t;
    const QStringList giorni{QStringLiteral("05/03/2024"), QStringLiteral("06/03/2024")};
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "a", "Rossi", 12.5, 0);
    t.AggiungiMovimento(QStringLiteral("2024-03-06"), "b", "Rossi", 0, 7.75, {}, 1);
    const QString backup =
        QDir(t.Cartella()).filePath(NomeDelleCopie(t.Percorso(), QStringLiteral("backup.mdb")));
    QVERIFY(IstantaneaArchivio(t.c, t.Percorso(), backup).ok());
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "c", "Rossi", 1, 2);
    t.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti WHERE Descrizione = 'a'"));
    const auto ripristina = [&](const QString& copia) {
        const EsitoScritturaRipristino r =
            RipristinaNellArchivio(t.c, copia, t.Percorso(), t.Cartella(),
                                   NomeDelleCopie(t.Percorso(), QStringLiteral("sicurezza.mdb")));
        if (!r.ok()) {
            qWarning("%s", qPrintable(r.errore.descrizione));
        }
        return r.ok();
    };
    QVERIFY(ripristina(backup));
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 2);
    ConfrontaTutte(t.c, giorni, "ripristino");
    // The triggers came back with it.
    t.AggiungiMovimento(QStringLiteral("2024-03-06"), "d", "Rossi", 0.3, 0);
    ConfrontaTutte(t.c, giorni, "dopo il ripristino");

    QVERIFY(CompattaArchivio(t.c, t.Percorso()).ok());
    ConfrontaTutte(t.c, giorni, "compattazione");

    // A backup made before the summary was kept.
    for (const QString& sql : Archivio(t.Percorso()).motore().TogliRiepilogoSql()) {
        t.Esegui(sql);
    }
    const QString vecchio =
        QDir(t.Cartella()).filePath(NomeDelleCopie(t.Percorso(), QStringLiteral("vecchio.mdb")));
    QVERIFY(IstantaneaArchivio(t.c, t.Percorso(), vecchio).ok());
    QVERIFY(CompletaRiepilogo(t.c).ok());
    t.AggiungiMovimento(QStringLiteral("2024-03-05"), "e", "Rossi", 4, 0);
    QVERIFY(ripristina(vecchio));
    Totali totali;
    QVERIFY(!DalRiepilogo(t.c, FiltroDiProva({}), totali));
    QVERIFY(CompletaRiepilogo(t.c).ok());
    ConfrontaTutte(t.c, giorni, "ripristino di un backup vecchio");

    // Moved into a new archive file (from a server, on the server's run).
    const QString spostato = QDir(t.Cartella()).filePath(QStringLiteral("Spostato.mdb"));
    const EsitoSpostamento esito = SpostaArchivio(t.c, t.Percorso(), spostato);
    QVERIFY2(esito.ok(), qPrintable(esito.Messaggio()));
    Contesto nuovo;
    nuovo.PercorsoArchivio = spostato;
    ConfrontaTutte(nuovo, giorni, "spostato");
}

void TestRiepilogo::costruzioneCheFallisce_data() {
    QTest::addColumn<QString>("come");
    QTest::newRow("archivio tenuto da un'altra copia") << QStringLiteral("occupato");
    QTest::newRow("disco pieno") << QStringLiteral("pieno");
    QTest::newRow("file system in sola lettura") << QStringLiteral("sola lettura");
}

// The summary's build refused (another copy holds the archive, the disk is full, the file
// cannot be written): the failure is told, nothing of the archive changes, the boxes are counted
// from the rows and are right; the next build, once it can, makes it whole.
void TestRiepilogo::costruzioneCheFallisce() {
    QFETCH(QString, come);
    if (come != QLatin1String("occupato")) {
        SOLO_SU_FILE("il disco dell'archivio è quello del server");
    }
    FileSystemPieno disco(8192);
    ArchivioTemporaneo t(false);
    if (come != QLatin1String("occupato")) {
        RICHIEDI_FILE_SYSTEM_PIENO(disco);
        t.c.PercorsoArchivio = disco.Percorso(QStringLiteral("Archivio.mdb"));
    }
    QVERIFY(CreaDB(t.c, {}, false).errore.ok());
    {
        Archivio a(t.Percorso());
        a.Inizia(true);
        for (int i = 0; i < 2000; ++i) {
            a.Esegui(QStringLiteral("INSERT INTO TabellaMovimenti (DataScadenza, Pagamento, "
                                    "Incasso, Chiuso) VALUES (?, ?, 0, ?)"),
                     {QDate(2024, 1, 1).addDays(i % 366).toString(Qt::ISODate), i * 0.5, i % 2});
        }
        a.Conferma();
    }
    for (const QString& sql : Archivio(t.Percorso()).motore().TogliRiepilogoSql()) {
        t.Esegui(sql);
    }
    const Filtro anno = FiltroDiProva({{"anno", QStringLiteral("2024")}});
    const Scansione prima = Scandisci(t.c, anno);

    ErroreDB e;
    QStringList avvisi;
    t.c.MostraLavoro = [&avvisi](const QString& testo) { avvisi << testo; };
    if (come == QLatin1String("occupato")) {
        BloccoArchivio altra(t.Percorso());
        QVERIFY(altra.Bloccato());
        e = CompletaRiepilogo(t.c);
        QVERIFY2(ErroreOccupato(e.codice), qPrintable(e.descrizione));
    } else {
        if (come == QLatin1String("pieno")) {
            disco.Riempi();
        } else {
            QVERIFY(disco.SolaLettura(true));
        }
        e = CompletaRiepilogo(t.c);
        QVERIFY(!e.ok());
        QCOMPARE(e.codice, come == QLatin1String("pieno") ? CodiciErrore::DiscoPieno
                                                          : CodiciErrore::SolaLettura);
        Totali totali;
        QVERIFY(!DalRiepilogo(t.c, anno, totali));
        QVERIFY(CalcolaTotali(t.c, anno, totali).ok());
        QCOMPARE(totali.TotalePagamenti, prima.totali.TotalePagamenti);
        disco.Svuota();
        QVERIFY(disco.SolaLettura(false));
    }
    // Shown when the build began (a busy file is found so before it), and taken away.
    if (!avvisi.isEmpty() || come != QLatin1String("occupato")) {
        QCOMPARE(avvisi, QStringList({AvvisoPreparazione, QString()}));
    }
    t.c.MostraLavoro = {};
    QCOMPARE(Scandisci(t.c, anno).totali.TotalePagamenti, prima.totali.TotalePagamenti);
    QVERIFY(CompletaRiepilogo(t.c).ok());
    ConfrontaTutte(t.c, {}, come.toUtf8().constData());
}

// On a server of an office each user has a role of their own, given the rights on the archive's
// tables by its owner. The summary built later by the owner gives them the same rights on it, so
// that their saves, which write it through the triggers, still go.
void TestRiepilogo::altriUtentiDelServer() {
    if (!ServerDiProva::Attivo()) {
        QSKIP("i ruoli sono quelli di un server");
    }
    ArchivioTemporaneo t(false);
    IndirizzoServer indirizzo;
    QVERIFY(LeggiIndirizzoServer(t.Percorso(), indirizzo).ok());
    const QString anna = QStringLiteral("anna_") + t.database;
    const QString mario = QStringLiteral("mario_") + t.database;
    const auto fileDi = [&](const QString& utente) {
        IndirizzoServer i = indirizzo;
        i.utente = utente;
        const QString file = QDir(t.Cartella()).filePath(utente + QStringLiteral(".pgarchivio"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(TestoFileServer(i)) < 0) {
            qWarning("non scritto: %s", qPrintable(file));
        }
        return file;
    };
    // The database made empty, as the administrator makes it.
    try {
        Archivio vuoto(t.Percorso(), Archivio::Apertura::CreaSeManca);
    } catch (const EccezioneDB& e) {
        QFAIL(qPrintable(e.errore.descrizione));
    }
    for (const QString& ruolo : {anna, mario}) {
        t.Esegui(QStringLiteral("CREATE ROLE %1 LOGIN").arg(ruolo));
    }
    t.Esegui(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
    t.Esegui(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(t.database, anna));
    t.Esegui(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(anna));
    Contesto diAnna;
    diAnna.PercorsoArchivio = fileDi(anna);
    Contesto diMario;
    diMario.PercorsoArchivio = fileDi(mario);
    const auto come = [](const Contesto& c, const QString& sql) {
        try {
            Archivio a(c.PercorsoArchivio);
            a.Esegui(sql);
            return QString();
        } catch (const EccezioneDB& e) {
            return e.errore.descrizione;
        }
    };
    QVERIFY(CreaDB(diAnna, {}, false).errore.ok());
    QCOMPARE(
        come(diAnna, QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(mario)),
        QString());
    QCOMPARE(come(diAnna,
                  QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(mario)),
             QString());
    // An archive of before the summary, brought up to date by its owner.
    for (const QString& sql : Archivio(diAnna.PercorsoArchivio).motore().TogliRiepilogoSql()) {
        QCOMPARE(come(diAnna, sql), QString());
    }
    QVERIFY(CompletaRiepilogo(diAnna).ok());
    QCOMPARE(come(diMario, QStringLiteral("INSERT INTO TabellaMovimenti (DataScadenza, "
                                          "Pagamento, Incasso, Chiuso) VALUES ('2024-03-05', "
                                          "12.5, 0, 0)")),
             QString());
    ConfrontaTutte(diMario, {QStringLiteral("05/03/2024")}, "un altro utente");

    // The roles go with the database.
    ServerDiProva::EliminaDatabase(t.database);
    t.database.clear();
    ArchivioTemporaneo altro;
    for (const QString& ruolo : {anna, mario}) {
        altro.Esegui(QStringLiteral("DROP ROLE %1").arg(ruolo));
    }
}

QTEST_GUILESS_MAIN(TestRiepilogo)
#include "tst_Riepilogo.moc"
