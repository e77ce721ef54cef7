/*
 * Checks how movements are saved, overwritten, deleted and changed in bulk, and how customer cards
 * and the lists of states, payment methods and customers follow from them. A test fills a
 * temporary archive, calls the functions under test through its context arch.c, then reads the
 * tables back with plain SQL, so a result is not judged by the code that produced it. Tests share
 * no data: each builds its own archive, and the order in which they run does not matter. Refused
 * operations are judged by comparing a text snapshot taken before with one taken after.
 */
#include <QTest>
#include <memory>

#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "registry/Anagrafiche.h"
#include "schedule/Griglia.h"
#include "schedule/Movimenti.h"
#include "support/ArchivioTemporaneo.h"
#include "support/ServerDiProva.h"

// Lets a Filtro travel in a QVariant, which addColumn<Filtro> and QFETCH need in
// operazioniSuSelezione. It has to stay at global scope, outside the namespace below.
Q_DECLARE_METATYPE(Filtro)

namespace {
// A failed lookup and a missing movement both give false, so a true result proves that the query
// worked and found the key, while a false one does not tell the two apart.
bool Esiste(Contesto& c, qint64 indice) {
    bool esiste = false;
    return EsisteMovimento(c, indice, esiste).ok() && esiste;
}

// Indice is left as Movimento sets it, which makes SalvaMovimento add a row. Tests that want to
// overwrite must set Indice themselves afterwards.
Movimento Nuovo(const QString& descrizione, const QString& clifor = QStringLiteral("Rossi Srl")) {
    Movimento m;
    m.DataScadenza = QDate(2024, 3, 5);
    m.Descrizione = descrizione;
    m.CliFor = clifor;
    m.Riferimento = QStringLiteral("Fatt. 1");
    m.ModalitaPagamento = QStringLiteral("Bonifico");
    m.Pagamento = 1234.56;
    m.Incasso = 0;
    m.Stato = QStringLiteral("Insoluto");
    return m;
}

// Everything in the two tables a save touches, to tell that a refused operation changed nothing.
QString Istantanea(const ArchivioTemporaneo& arch) {
    // Both queries sort by key, so equal contents give equal text whatever order the engine would
    // return the rows in.
    QStringList righe;
    for (const char* sql : {"SELECT * FROM TabellaMovimenti ORDER BY Indice",
                            "SELECT * FROM TabellaCliFor ORDER BY Indice"}) {
        for (const QVariantList& r : arch.Righe(QLatin1String(sql))) {
            QStringList campi;
            for (const QVariant& v : r) {
                // A Null would turn into the same empty string as an empty text; the marker keeps
                // a change from one to the other visible in the comparison.
                campi << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            righe << campi.join(QLatin1Char('|'));
        }
    }
    return righe.join(QLatin1Char('\n'));
}

qint64 Conta(const ArchivioTemporaneo& arch, const QString& sql, const QVariantList& p = {}) {
    return arch.Valore(sql, p).toLongLong();
}

// A small schedule for the bulk operations: open and closed, several customers and years.
void Riempi(const ArchivioTemporaneo& arch) {
    // The two amounts are payment, then receipt; the optional last number is Chiuso. Row "b" is
    // Saldato yet open, and "d" is the only one of 2023. Customers of "a" and "b" differ only in
    // letter case, "e" and "f" carry quotes. The expected lists in operazioniSuSelezione_data
    // depend on these exact values.
    arch.AggiungiMovimento("2024-01-10", "a", "Rossi Srl", 100, 0, "Insoluto");
    arch.AggiungiMovimento("2024-02-10", "b", "rossi srl", 0, 50, "Saldato");
    arch.AggiungiMovimento("2024-03-10", "c", "Bianchi", 10, 0, "Insoluto", 1);
    arch.AggiungiMovimento("2023-03-10", "d", "Bianchi", 0, 20, "Insoluto");
    arch.AggiungiMovimento("2024-05-10", "e", "x' OR 1=1 --", 5, 0, "Insoluto");
    arch.AggiungiMovimento("2024-06-10", "f", "L'Aquila", 0, 0, "Insoluto");
    // This row is open, yet no expected selection contains it: a movement with key 0 must stay out
    // of the bulk operations. It is inserted by hand because the key has to be given explicitly.
    arch.Esegui(
        "INSERT INTO TabellaMovimenti (Indice, DataScadenza, Descrizione, Chiuso) "
        "VALUES (0, '2024-01-01', 'zero', 0)");
}

// An empty clifor sets no limit on the customer, as the "chiusi" case relies on. With chiusi false
// the filter takes open movements, with true the closed ones.
Filtro ConCliente(const QString& clifor, bool chiusi = false) {
    Filtro f;
    f.CliFor = clifor;
    f.Chiusi = chiusi;
    return f;
}
}  // namespace

// Qt Test runs the private slots as tests; one whose name ends in _data is not a test itself but
// supplies the rows for the slot of the same name, which then runs once per row.
class TestMovimenti : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void salvaNuovo() {
        ArchivioTemporaneo arch;
        // Zero is not a valid new key here, so the check k > 0 also proves that the save wrote the
        // key back.
        qint64 k = 0;
        QVERIFY(SalvaMovimento(arch.c, Nuovo("Fattura"), &k).ok());
        QVERIFY(k > 0);
        QVERIFY(Esiste(arch.c, k));
        const auto r = arch.Righe(
            "SELECT DataScadenza, Descrizione, CliFor, Riferimento, "
            "ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso FROM "
            "TabellaMovimenti WHERE Indice = ?",
            {k});
        QCOMPARE(r.size(), 1);
        // The date is stored as ISO text, and Chiuso, which Nuovo does not set, comes back as 0.
        QCOMPARE(r[0], (QVariantList{"2024-03-05", "Fattura", "Rossi Srl", "Fatt. 1", "Bonifico",
                                     1234.56, 0.0, "Insoluto", 0}));

        // Saving without a key always adds, even an identical movement.
        qint64 k2 = 0;
        QVERIFY(SalvaMovimento(arch.c, Nuovo("Fattura"), &k2).ok());
        QVERIFY(k2 != k);
        QCOMPARE(Conta(arch, "SELECT count(*) FROM TabellaMovimenti"), 2);
        // Two movements, one card: the second save finds the customer already registered and adds
        // no other card.
        QCOMPARE(Conta(arch, "SELECT count(*) FROM TabellaCliFor"), 1);
    }

    void testiVuoti() {
        ArchivioTemporaneo arch;
        Movimento m;
        m.DataScadenza = QDate(2024, 1, 1);
        m.Chiuso = true;
        QVERIFY(SalvaMovimento(arch.c, m).ok());
        // Empty boxes are kept as empty text, and the nameless card exists too.
        QCOMPARE(Conta(arch,
                       "SELECT count(*) FROM TabellaMovimenti WHERE Descrizione = '' AND "
                       "CliFor = '' AND Riferimento = '' AND ModalitaPagamento = '' AND "
                       "Stato = '' AND Pagamento = 0 AND Incasso = 0 AND Chiuso = 1"),
                 1);
        QCOMPARE(Conta(arch, "SELECT count(*) FROM TabellaCliFor WHERE RagioneSociale = ''"), 1);
    }

    void sovrascrive() {
        ArchivioTemporaneo arch;
        qint64 k = 0;
        QVERIFY(SalvaMovimento(arch.c, Nuovo("Prima"), &k).ok());
        Movimento m = Nuovo("Dopo", "Bianchi");
        // Carrying an existing key is what turns the save into an overwrite. The key must survive
        // it, since k2 is compared with k and the table still holds one row.
        m.Indice = k;
        m.Chiuso = true;
        m.Incasso = 7.5;
        qint64 k2 = 0;
        QVERIFY(SalvaMovimento(arch.c, m, &k2).ok());
        QCOMPARE(k2, k);
        QCOMPARE(Conta(arch, "SELECT count(*) FROM TabellaMovimenti"), 1);
        QCOMPARE(arch.Righe("SELECT Descrizione, CliFor, Incasso, Chiuso FROM TabellaMovimenti"),
                 (QList<QVariantList>{{"Dopo", "Bianchi", 7.5, 1}}));
        // The old card stays; the new name gets its own.
        QCOMPARE(Conta(arch, "SELECT count(*) FROM TabellaCliFor"), 2);
    }

    void cancellatoNelFrattempoTornaComeNuovo() {
        ArchivioTemporaneo arch;
        qint64 k = 0;
        QVERIFY(SalvaMovimento(arch.c, Nuovo("Uno"), &k).ok());
        bool cancellato = false;
        QVERIFY(CancellaMovimento(arch.c, k, &cancellato).ok());
        QVERIFY(cancellato);
        QVERIFY(!Esiste(arch.c, k));

        // The caller still holds a key whose row is gone, as when a movement is deleted while
        // somebody is editing it. The save must not fail or lose the text: it adds the movement
        // again.
        Movimento m = Nuovo("Uno, corretto");
        m.Indice = k;
        qint64 k2 = 0;
        QVERIFY(SalvaMovimento(arch.c, m, &k2).ok());
        // The table was empty before this save, so numbering from the highest key still present
        // could give k again. A greater key shows that deleted keys are not reused, and an old key
        // cannot come to mean another movement.
        QVERIFY(k2 > k);
        QCOMPARE(Conta(arch, "SELECT count(*) FROM TabellaMovimenti WHERE Descrizione = ?",
                       {"Uno, corretto"}),
                 1);
    }

    void salvataggioRifiutato_data() {
        QTest::addColumn<bool>("sovrascrivi");
        QTest::addColumn<int>("campo");
        QTest::addColumn<int>("codice");
        // The five refusals run once for a new movement and once for an overwrite, ten rows in
        // all, because both paths must leave the archive as it was.
        for (const bool s : {false, true}) {
            const QByteArray q = s ? " (sovrascrittura)" : " (nuovo)";
            QTest::newRow("descrizione di 251 caratteri" + q)
                << s << 0 << CodiciErrore::TestoTroppoLungo;
            QTest::newRow("cliente nuovo di 251 caratteri" + q)
                << s << 1 << CodiciErrore::TestoTroppoLungo;
            QTest::newRow("stato di 251 caratteri" + q) << s << 2 << CodiciErrore::TestoTroppoLungo;
            QTest::newRow("data non valida" + q) << s << 3 << CodiciErrore::ValoreNonValido;
            QTest::newRow("scheda rifiutata dopo il movimento" + q)
                << s << 4 << CodiciErrore::ErroreGenerico;
        }
    }
    void salvataggioRifiutato() {
        QFETCH(bool, sovrascrivi);
        QFETCH(int, campo);
        QFETCH(int, codice);

        ArchivioTemporaneo arch;
        qint64 k = 0;
        QVERIFY(SalvaMovimento(arch.c, Nuovo("Esistente"), &k).ok());
        // Taken after the first save, so that in the overwrite rows the snapshot holds the very
        // movement that must come through unchanged.
        const QString prima = Istantanea(arch);

        // The customer must differ from the one already saved. With "Rossi Srl" the card would
        // exist, no INSERT into TabellaCliFor would take place, and case 4 would have nothing to
        // refuse.
        Movimento m = Nuovo("Nuovo", QStringLiteral("Cliente Nuovo"));
        if (sovrascrivi) {
            m.Indice = k;
        }
        const QString lungo(251, QLatin1Char('x'));
        switch (campo) {
            case 0:
                m.Descrizione = lungo;
                break;
            case 1:
                m.CliFor = lungo;
                break;
            case 2:
                m.Stato = lungo;
                break;
            case 3:
                // A default QDate is invalid, and is refused with its own code rather than stored
                // as an empty date.
                m.DataScadenza = QDate();
                break;
            case 4:
                // The card is written after the movement: its refusal must undo the movement.
                arch.Rifiuta(QStringLiteral("INSERT"), QStringLiteral("TabellaCliFor"),
                             QStringLiteral("scheda rifiutata"));
                break;
        }
        // On failure the key must not be written: the caller's -1 has to be still there. The bulk
        // operations differ, as they set their count to 0 when they fail.
        qint64 k2 = -1;
        const ErroreDB e = SalvaMovimento(arch.c, m, &k2);
        QCOMPARE(e.codice, codice);
        QVERIFY(!MessaggioErrore(e).isEmpty());
        QCOMPARE(k2, -1);
        QCOMPARE(Istantanea(arch), prima);
    }

    void archivioOccupato() {
        SOLO_SU_FILE(
            "il blocco di scrittura del file; sul server chi scrive righe diverse non "
            "attende");
        ArchivioTemporaneo arch;
        // The inner block matters: altro and its open transaction are gone before the second
        // snapshot is read, so the comparison is not made against a locked file.
        const QString prima = Istantanea(arch);
        {
            // Another copy of the program holds the write lock for longer than the retries.
            Archivio altro(arch.Percorso());
            altro.Inizia(true);
            const ErroreDB e = SalvaMovimento(arch.c, Nuovo("Occupato"));
            QVERIFY(ErroreOccupato(e.codice));
            // A count above zero shows that the save waited for the lock before giving up, and did
            // not fail at the first attempt.
            QVERIFY(arch.attese > 0);
        }
        QCOMPARE(Istantanea(arch), prima);
    }

    // Another copy is changing the same movement and has not finished: the save waits for it,
    // then reports the archive busy and changes nothing.
    void movimentoInModificaAltrove() {
        // Unlike archivioOccupato, this test is not limited to the file archive: here both sides
        // want the same row, so there is a conflict on a server too.
        ArchivioTemporaneo arch;
        qint64 k = 0;
        QVERIFY(SalvaMovimento(arch.c, Nuovo("Conteso"), &k).ok());
        const QString prima = Istantanea(arch);
        {
            Archivio altro(arch.Percorso());
            altro.Inizia(true);
            // This change is never committed. It ends with altro at the close of the block, so the
            // final snapshot must show neither 'Altrove' nor "Mio".
            altro.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Stato = 'Altrove' WHERE "
                                        "Indice = ?"),
                         {k});
            Movimento m = Nuovo("Mio");
            m.Indice = k;
            const ErroreDB e = SalvaMovimento(arch.c, m);
            QVERIFY(ErroreOccupato(e.codice));
            QVERIFY(arch.attese > 0);
        }
        QCOMPARE(Istantanea(arch), prima);
    }

    void cancellaUno() {
        ArchivioTemporaneo arch;
        qint64 k = 0;
        QVERIFY(SalvaMovimento(arch.c, Nuovo("Uno"), &k).ok());
        // Starts as true so that the false checked below can only come from the call. Deleting a
        // key that does not exist succeeds; only the flag says that nothing was removed.
        bool cancellato = true;
        QVERIFY(CancellaMovimento(arch.c, k + 100, &cancellato).ok());
        QVERIFY(!cancellato);
        QVERIFY(CancellaMovimento(arch.c, k, &cancellato).ok());
        QVERIFY(cancellato);
        QCOMPARE(Conta(arch, "SELECT count(*) FROM TabellaMovimenti"), 0);
        // The registry card of its customer stays.
        QCOMPARE(Conta(arch, "SELECT count(*) FROM TabellaCliFor"), 1);
    }

    void operazioniSuSelezione_data() {
        QTest::addColumn<Filtro>("filtro");
        QTest::addColumn<QString>("interessati");

        // The letters are the descriptions given by Riempi, in alphabetical order because the
        // checks read them with ORDER BY Descrizione. Both the deletion and the change of state
        // must hit exactly these rows.
        QTest::newRow("tutti gli aperti") << Filtro{} << "a,b,d,e,f";
        QTest::newRow("chiusi") << ConCliente({}, true) << "c";
        // The customer is compared without regard to letter case, so one spelling finds both
        // "Rossi Srl" and "rossi srl".
        QTest::newRow("cliente") << ConCliente("ROSSI SRL") << "a,b";
        QTest::newRow("testo che sembra SQL") << ConCliente("x' OR 1=1 --") << "e";
        QTest::newRow("apostrofo") << ConCliente("L'Aquila") << "f";
        // Joined into the SQL text unquoted, this name would make the condition true for every
        // row. Bound as a value it matches no customer, so nothing may be touched.
        QTest::newRow("nessuno") << ConCliente("' OR ''='") << "";
        Filtro anno;
        anno.AnnoRif = QStringLiteral("2023");
        QTest::newRow("anno") << anno << "d";
        Filtro pagamenti;
        pagamenti.SoloPagamenti = true;
        // The order is set to check that a sorted filter still works for deleting and updating.
        // Row "c" has a payment too but is closed, so only "a" and "e" remain.
        pagamenti.ordine = Filtro::Ordine::Data;
        QTest::newRow("solo pagamenti, per data") << pagamenti << "a,e";
    }
    void operazioniSuSelezione() {
        QFETCH(Filtro, filtro);
        QFETCH(QString, interessati);
        const QString tutti = QStringLiteral("a,b,c,d,e,f,zero");
        // Gives the descriptions left after a deletion: taking "a,b" away from the full list
        // leaves "c,d,e,f,zero". An empty argument takes nothing away.
        const auto restanti = [&](const QString& tolti) {
            QStringList r = tutti.split(QLatin1Char(','));
            for (const QString& t : tolti.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                r.removeAll(t);
            }
            return r.join(QLatin1Char(','));
        };
        const auto descrizioni = [](const ArchivioTemporaneo& a, const QString& sql) {
            QStringList d;
            for (const QVariantList& r : a.Righe(sql)) {
                d << r[0].toString();
            }
            return d.join(QLatin1Char(','));
        };

        {
            ArchivioTemporaneo arch;
            Riempi(arch);
            // Exactly what the grid shows for the same filter.
            RigheMovimenti mostrate;
            // The grid must be loaded before the deletion, because afterwards the same filter
            // would find none of these rows and the count would have nothing to be compared with.
            QVERIFY(CaricaMovimenti(arch.c, filtro, mostrate).ok());
            qint64 numero = -1;
            QVERIFY(CancellaMovimentiSelezione(arch.c, filtro, &numero).ok());
            QCOMPARE(numero, qint64(mostrate.size()));
            QCOMPARE(descrizioni(arch,
                                 "SELECT Descrizione FROM TabellaMovimenti ORDER BY "
                                 "Descrizione"),
                     restanti(interessati));
        }
        {
            // A second archive filled afresh, since the deletion above has already removed the
            // rows whose state is to change.
            ArchivioTemporaneo arch;
            Riempi(arch);
            // Stato is left out of the joined text on purpose: it is the one column expected to
            // change, and the same query is repeated after the update.
            const QString prima = descrizioni(arch,
                                              "SELECT Descrizione || Chiuso || Pagamento || "
                                              "Incasso FROM TabellaMovimenti ORDER BY "
                                              "Descrizione");
            qint64 numero = -1;
            QVERIFY(CambiaStatoSelezione(arch.c, filtro, "Nuovo ' stato", &numero).ok());
            // Without SkipEmptyParts an empty text splits into one empty piece, and the "nessuno"
            // case would expect 1 row instead of 0.
            QCOMPARE(numero, qint64(interessati.split(',', Qt::SkipEmptyParts).size()));
            QCOMPARE(descrizioni(arch,
                                 "SELECT Descrizione FROM TabellaMovimenti WHERE Stato = "
                                 "'Nuovo '' stato' ORDER BY Descrizione"),
                     interessati);
            // Only the state changes.
            QCOMPARE(descrizioni(arch,
                                 "SELECT Descrizione || Chiuso || Pagamento || Incasso "
                                 "FROM TabellaMovimenti ORDER BY Descrizione"),
                     prima);
        }
    }

    void operazioniSuSelezioneSoloSuiMostrati() {
        ArchivioTemporaneo arch;
        // Three situations for the lists of keys below: "a" is shown and inside the filter, "b" is
        // inside the filter but not shown, "c" is passed as shown but lies outside. Only "a" meets
        // both conditions, hence the count of 1 each time.
        const qint64 a = arch.AggiungiMovimento("2024-03-01", "a", "Rossi", 10, 0, "Insoluto");
        const qint64 b = arch.AggiungiMovimento("2024-03-02", "b", "Rossi", 10, 0, "Insoluto");
        const qint64 fuori =
            arch.AggiungiMovimento("2024-03-03", "c", "Rossi", 10, 0, "Insoluto", 1);
        Filtro filtro;  // open movements only: "c" is closed
        qint64 numero = -1;
        // A key shown but outside the filter now (closed meanwhile) is not touched either.
        QVERIFY(CambiaStatoSelezione(arch.c, filtro, "Saldato", {a, fuori}, &numero).ok());
        QCOMPARE(numero, 1);
        QCOMPARE(arch.Righe("SELECT Descrizione FROM TabellaMovimenti WHERE Stato = 'Saldato'"),
                 (QList<QVariantList>{{"a"}}));
        // "a" is still selected although its state is now Saldato, because this filter sets no
        // limit on the state.
        QVERIFY(CancellaMovimentiSelezione(arch.c, filtro, {a, fuori}, &numero).ok());
        QCOMPARE(numero, 1);
        QCOMPARE(arch.Righe("SELECT Indice FROM TabellaMovimenti ORDER BY 1"),
                 (QList<QVariantList>{{b}, {fuori}}));
        // Nothing shown: nothing touched.
        QVERIFY(CancellaMovimentiSelezione(arch.c, filtro, QList<qint64>{}, &numero).ok());
        QCOMPARE(numero, 0);
        QCOMPARE(arch.Valore("SELECT count(*) FROM TabellaMovimenti").toInt(), 2);
    }

    void operazioniSuSelezioneTuttoONiente() {
        ArchivioTemporaneo arch;
        Riempi(arch);
        const QString prima = Istantanea(arch);

        // One row that cannot go makes the whole deletion fail, and nothing is deleted.
        arch.Rifiuta(QStringLiteral("DELETE"), QStringLiteral("TabellaMovimenti"),
                     QStringLiteral("trattenuto"), QStringLiteral("OLD.Descrizione = 'e'"));
        qint64 numero = -1;
        QVERIFY(!CancellaMovimentiSelezione(arch.c, Filtro{}, &numero).ok());
        QCOMPARE(numero, 0);
        QCOMPARE(Istantanea(arch), prima);

        // A state the archive cannot hold changes no row at all.
        const ErroreDB e = CambiaStatoSelezione(arch.c, Filtro{}, QString(251, 'x'), &numero);
        QCOMPARE(e.codice, CodiciErrore::TestoTroppoLungo);
        QCOMPARE(Istantanea(arch), prima);
    }

    void creaAnagrafica_data() {
        QTest::addColumn<QString>("nome");
        QTest::newRow("semplice") << "Rossi Srl";
        QTest::newRow("apostrofo") << "L'Aquila Snc";
        QTest::newRow("sembra SQL") << "x'); DELETE FROM TabellaMovimenti; --";
        // The surrounding spaces must be stored as typed, since the test compares the name in the
        // card with the exact text given.
        QTest::newRow("spazi non rifilati") << "  Neri  ";
        QTest::newRow("vuoto") << "";
    }
    void creaAnagrafica() {
        QFETCH(QString, nome);
        ArchivioTemporaneo arch;
        // Added directly, this movement creates no card for "Altro", so the single card counted
        // below comes from CreaAnagrafica. It is also the row that the "sembra SQL" name would
        // delete if it were run as SQL.
        arch.AggiungiMovimento("2024-01-01", "m", "Altro", 1, 0);
        QVERIFY(CreaAnagrafica(arch.c, nome).ok());
        QVERIFY(CreaAnagrafica(arch.c, nome.toUpper()).ok());  // already there: no second card

        const auto r = arch.Righe("SELECT * FROM TabellaCliFor");
        QCOMPARE(r.size(), 1);
        // The card keeps the spelling of the first call; the second one, in capitals, must not
        // rewrite it.
        QCOMPARE(arch.Valore("SELECT RagioneSociale FROM TabellaCliFor").toString(), nome);
        // A Null also reads as an empty string, so in the "vuoto" case the comparison above would
        // accept it. This check requires real empty text.
        QVERIFY(!arch.Valore("SELECT RagioneSociale FROM TabellaCliFor").isNull());
        const std::unique_ptr<Motore> motore = CreaMotore(arch.Percorso());
        // The first two fields are skipped; the remaining ones, which CreaAnagrafica was given no
        // value for, must hold empty text and not Null. Names go through Identificatore so that
        // the query suits the engine in use.
        for (const DefinizioneCampo& campo : Schema::TabellaCliFor.campi.subspan(2)) {
            const QVariant v =
                arch.Valore(QStringLiteral("SELECT %1 FROM TabellaCliFor")
                                .arg(motore->Identificatore(QLatin1String(campo.nome))));
            QVERIFY2(!v.isNull() && v.toString().isEmpty(), campo.nome);
        }
        QCOMPARE(Conta(arch, "SELECT count(*) FROM TabellaMovimenti"), 1);
    }

    // The save finds the card in spite of the different capitals, so it neither adds a second one
    // nor changes the existing spelling.
    void schedaSenzaBadareAlleMaiuscole() {
        ArchivioTemporaneo arch;
        QVERIFY(CreaAnagrafica(arch.c, "ROSSI SRL").ok());
        QVERIFY(SalvaMovimento(arch.c, Nuovo("m", "Rossi Srl")).ok());
        QCOMPARE(arch.Righe("SELECT RagioneSociale FROM TabellaCliFor"),
                 (QList<QVariantList>{{"ROSSI SRL"}}));
    }

    void movimentiAssociati_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("esistono");
        QTest::newRow("stesso nome") << "Rossi Srl" << true;
        QTest::newRow("altre maiuscole") << "ROSSI SRL" << true;
        QTest::newRow("apostrofo") << "L'Aquila" << true;
        QTest::newRow("sembra SQL") << "' OR 1=1 --" << false;
        // Letter case is ignored but spaces are not: one trailing space makes it a different
        // customer.
        QTest::newRow("con spazi") << "Rossi Srl " << false;
        QTest::newRow("nessuno") << "Verdi" << false;
    }
    void movimentiAssociati() {
        QFETCH(QString, nome);
        QFETCH(bool, esistono);
        ArchivioTemporaneo arch;
        Riempi(arch);
        // Starts as the opposite of the expected answer, so the test fails if the call leaves the
        // variable alone.
        bool trovati = !esistono;
        QVERIFY(EsistenzaMovimentiAssociati(arch.c, nome, trovati).ok());
        QCOMPARE(trovati, esistono);
    }

    void movimentiAssociatiSenzaArchivio() {
        ArchivioTemporaneo arch;
        arch.c.PercorsoArchivio += QStringLiteral(".manca");
        // Unknown answer: a failure, never "no movements" (the card must not be deleted).
        bool trovati = true;
        QCOMPARE(EsistenzaMovimentiAssociati(arch.c, "Verdi", trovati).codice,
                 CodiciErrore::FileNonTrovato);
        QVERIFY(!trovati);
    }

    void listaStati_data() {
        QTest::addColumn<QStringList>("stati");
        QTest::addColumn<QStringList>("lista");
        // An archive without movements gives only the two fixed states. As soon as there is a
        // movement, the list is filled with empty entries up to seven, as in the next row: 2
        // states and 5 blanks.
        QTest::newRow("nessun movimento") << QStringList{} << QStringList{"Insoluto", "Saldato"};
        QTest::newRow("solo i fissi") << QStringList{"saldato", "INSOLUTO", "", "  "}
                                      << QStringList{"Insoluto", "Saldato", "", "", "", "", ""};
        // The order ignores letter case, so "annullato" comes before "Contestato". " Saldato" with
        // its leading space is a state of its own and is not merged with the fixed one. Four
        // states and two fixed make 6, so one blank is added.
        QTest::newRow("altri stati in ordine, prima dei fissi")
            << QStringList{"Sospeso", "annullato", "Saldato", "Contestato", " Saldato"}
            << QStringList{" Saldato", "annullato", "Contestato", "Sospeso", "Insoluto",
                           "Saldato",  ""};
        // Six states and the two fixed ones make 8: seven is the length to fill up to, not a
        // limit, and nothing is cut off.
        QTest::newRow("sette o più: niente righe vuote")
            << QStringList{"s1", "s2", "s3", "s4", "s5", "s6"}
            << QStringList{"s1", "s2", "s3", "s4", "s5", "s6", "Insoluto", "Saldato"};
    }
    void listaStati() {
        QFETCH(QStringList, stati);
        QFETCH(QStringList, lista);
        ArchivioTemporaneo arch;
        for (const QString& s : stati) {
            arch.AggiungiMovimento("2024-01-01", "m", "c", 1, 0, s);
        }
        // The movement without a state must leave no trace in the list. It is not added in the
        // first case, which needs the table to be really empty.
        if (!stati.isEmpty()) {
            // A null QString would be bound as ''; the state is really Null here.
            const qint64 k = arch.AggiungiMovimento("2024-01-01", "senza stato", "c", 1, 0);
            arch.Esegui("UPDATE TabellaMovimenti SET Stato = NULL WHERE Indice = ?", {k});
        }
        QCOMPARE(ElencoStati(arch.c), lista);
    }

    void listeDagliIndiciComePrima() {
        // The lists read through the indexes give exactly what grouping every movement gave:
        // values that differ in letter case are one, written as the first movement writes it.
        ArchivioTemporaneo arch;
        const QStringList valori{"saldato", "SALDATO",   "Pagato",    "pagato",
                                 "",        "  ",        "Zeta",      "PAGATO",
                                 "zeta",    "L'assegno", "l'ASSEGNO", "Bonifico"};
        for (const QString& v : valori) {
            // The same value goes into both the state and the payment method, so one set of rows
            // serves for both lists.
            arch.AggiungiMovimento("2024-01-01", "m", "c", 1, 0, v, 0, v);
        }
        const qint64 k = arch.AggiungiMovimento("2024-01-01", "nulli", "c", 1, 0);
        arch.Esegui(
            "UPDATE TabellaMovimenti SET Stato = NULL, ModalitaPagamento = NULL WHERE "
            "Indice = ?",
            {k});
        // Every movement grouped, each group written as its first movement writes it.
        const auto comePrima = [&](const char* campo, QStringList lista, bool senzaDoppioni) {
            for (const QVariantList& r : arch.Righe(
                     QStringLiteral("SELECT %1 FROM TabellaMovimenti WHERE Indice IN (SELECT "
                                    "min(Indice) FROM TabellaMovimenti GROUP BY %1) ORDER BY %1 "
                                    "DESC")
                         .arg(QLatin1String(campo)))) {
                const QString v = r.front().toString();
                if (!v.trimmed().isEmpty() &&
                    !(senzaDoppioni && lista.contains(v, Qt::CaseInsensitive))) {
                    lista.prepend(v);
                }
            }
            // Fills up to seven even from an empty list, which is right here only because the
            // table has movements.
            while (lista.size() < 7) {
                lista.append(QString());
            }
            return lista;
        };
        QCOMPARE(ElencoStati(arch.c), comePrima("Stato", {"Insoluto", "Saldato"}, true));
        QCOMPARE(ElencoModalitaPagamento(arch.c), comePrima("ModalitaPagamento", {}, false));
        // Spells out the expected start as well, so that the function and the reference query
        // cannot agree on a wrong result. "saldato" appears in its first spelling, as there are no
        // fixed entries among the payment methods.
        QCOMPARE(ElencoModalitaPagamento(arch.c).mid(0, 4),
                 (QStringList{"Bonifico", "L'assegno", "Pagato", "saldato"}));
    }

    void listeModalitaECliFor_data() {
        QTest::addColumn<QStringList>("valori");
        QTest::addColumn<QStringList>("lista");
        QTest::newRow("vuota") << QStringList{} << QStringList{};
        // Blank values are not listed, but their rows still count as data: the list comes back
        // with seven empty entries, not empty as in the case above.
        QTest::newRow("solo valori vuoti")
            << QStringList{"", " "} << QStringList{"", "", "", "", "", "", ""};
        QTest::newRow("in ordine crescente")
            << QStringList{"RiBa", "Bonifico", "contanti", "L'assegno"}
            << QStringList{"Bonifico", "contanti", "L'assegno", "RiBa", "", "", ""};
        QTest::newRow("otto valori") << QStringList{"h", "g", "f", "e", "d", "c", "b", "a"}
                                     << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"};
    }
    void listeModalitaECliFor() {
        QFETCH(QStringList, valori);
        QFETCH(QStringList, lista);
        ArchivioTemporaneo arch;
        for (const QString& v : valori) {
            arch.AggiungiMovimento("2024-01-01", "m", "c", 1, 0, {}, 0, v);
            // The card is inserted by hand because AggiungiMovimento does not create one. Both
            // lists then start from the same values and must come out equal.
            arch.Esegui("INSERT INTO TabellaCliFor (RagioneSociale) VALUES (?)", {v});
        }
        QCOMPARE(ElencoModalitaPagamento(arch.c), lista);
        QCOMPARE(ElencoCliFor(arch.c), lista);
    }

    void listaCliForSenzaDoppioni() {
        ArchivioTemporaneo arch;
        // Plain inserts are needed here: CreaAnagrafica would not add "ROSSI" next to "Rossi", and
        // there would be no double to merge.
        for (const char* n : {"Rossi", "ROSSI", "Bianchi"}) {
            arch.Esegui("INSERT INTO TabellaCliFor (RagioneSociale) VALUES (?)", {n});
        }
        const QStringList lista = ElencoCliFor(arch.c);
        QCOMPARE(lista.size(), 7);
        QCOMPARE(lista.at(0), QStringLiteral("Bianchi"));
        // Either spelling is accepted, so the test does not fix which of the two cards gives the
        // name. The blank that follows shows that the other one is not listed again.
        QCOMPARE(lista.at(1).toLower(), QStringLiteral("rossi"));
        QCOMPARE(lista.at(2), QString());
    }
};

// Supplies main() and runs the class. The .moc file has to be included after the class, because a
// Q_OBJECT class defined in a .cpp needs its generated code in the same source.
QTEST_MAIN(TestMovimenti)
#include "tst_Movimenti.moc"
