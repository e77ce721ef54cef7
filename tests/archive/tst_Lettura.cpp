#include <sqlite3.h>

#include <QTest>

#include "archive/Archivio.h"
#include "archive/Lettura.h"
#include "support/ArchivioTemporaneo.h"
#include "support/ServerDiProva.h"

// Reads walked straight on the engine's own interface: SQLite's statements, libpq on a server.
class TestLettura : public QObject {
    Q_OBJECT

    static int IstruzioniAperte(const Archivio& a) {
        // SQLite walks the connection's prepared statements: null asks for the first, and a null
        // answer ends the list.
        int n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(a.Handle(), nullptr); s != nullptr;
             s = sqlite3_next_stmt(a.Handle(), s)) {
            ++n;
        }
        return n;
    }

  private Q_SLOTS:
    void valoriLegatiELetti() {
        ArchivioTemporaneo arch;
        Archivio a(arch.Percorso());
        // SQLite keeps every byte of a text, a NUL among them; a server's texts cannot hold one.
        const QString testo = ServerDiProva::Attivo()
                                  ? QString::fromUtf8("Città \xe2\x82\xac fine")
                                  : QString::fromUtf8("Città \xe2\x82\xac\0fine", 15);
        Lettura q(a, QStringLiteral("SELECT ?, ?, ?, ?, ?"),
                  {QVariant(), qint64(1) << 40, 0.1, testo, QString()});
        QVERIFY(q.Avanti());
        QVERIFY(q.Nullo(0));
        QCOMPARE(q.Intero(1), qint64(1) << 40);
        QCOMPARE(q.Reale(2), 0.1);
        QCOMPARE(QString::fromUtf8(q.Byte(3)), testo);
        // An empty QString is the empty text, not Null.
        QVERIFY(!q.Nullo(4));
        QVERIFY(q.Byte(4).isEmpty());
        QVERIFY(!q.Avanti());
    }

    void tabellaMancante() {
        ArchivioTemporaneo arch;
        Archivio a(arch.Percorso());
        try {
            Lettura q(a, QStringLiteral("SELECT * FROM TabellaCheNonCe"), {});
            QFAIL("nessuna eccezione");
        } catch (const EccezioneDB& e) {
            QCOMPARE(e.errore.codice, CodiciErrore::TabellaNonTrovata);
        }
    }

    void legameFallitoNonLasciaIstruzioni() {
        // A statement whose values cannot be bound is thrown away, not left open on the
        // connection, which then could not close.
        ArchivioTemporaneo arch;
        Archivio a(arch.Percorso());
        const int prima = a.Handle() != nullptr ? IstruzioniAperte(a) : 0;
        try {
            Lettura q(a, QStringLiteral("SELECT ?"), {1, 2});
            QFAIL("nessuna eccezione");
        } catch (const EccezioneDB&) {
        }
        {
            // The connection goes on reading.
            Lettura q(a, QStringLiteral("SELECT 7"), {});
            QVERIFY(q.Avanti());
            QCOMPARE(q.Intero(0), 7);
        }
        SOLO_SU_FILE("le istruzioni lasciate aperte sono quelle di SQLite");
        QCOMPARE(IstruzioniAperte(a), prima);
    }

    void righeOltreUnBlocco_data() {
        QTest::addColumn<bool>("inTransazione");
        QTest::newRow("fuori da una transazione") << false;
        // On a server a cursor then gives the rows a batch at a time.
        QTest::newRow("in una transazione") << true;
    }

    // Every row once, in order, across as many batches as the server gives.
    void righeOltreUnBlocco() {
        QFETCH(bool, inTransazione);
        constexpr qint64 Righe = 12001;
        ArchivioTemporaneo arch;
        Archivio a(arch.Percorso());
        if (inTransazione) {
            a.Inizia(false);
        }
        {
            Lettura q(a,
                      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                     "FROM n WHERE i < ?) SELECT i, i * 0.5, 'r' || i FROM n "
                                     "ORDER BY i"),
                      {Righe});
            qint64 attesa = 0;
            while (q.Avanti()) {
                ++attesa;
                QCOMPARE(q.Intero(0), attesa);
                QCOMPARE(q.Reale(1), static_cast<double>(attesa) * 0.5);
                QCOMPARE(QString::fromUtf8(q.Byte(2)), QStringLiteral("r%1").arg(attesa));
            }
            QCOMPARE(attesa, Righe);
            QVERIFY(!q.Avanti());
        }
        if (inTransazione) {
            a.Conferma();
        }
    }
};

QTEST_MAIN(TestLettura)
#include "tst_Lettura.moc"
