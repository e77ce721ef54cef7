/*
 * Checks that bound values come back unchanged from a one-row query, and that building a Lettura
 * throws when its table is missing or its values do not fit the statement, in the latter case with
 * no statement left open.
 */
#include <sqlite3.h>

#include <QTest>

#include "archive/Archivio.h"
#include "archive/Lettura.h"
#include "support/ArchivioTemporaneo.h"

// Reads walked straight on SQLite's statement interface.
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
        // The length counts 15 UTF-8 bytes and is needed: without it the text would stop at the
        // embedded NUL and lose "fine".
        const QString testo = QString::fromUtf8("Città \xe2\x82\xac\0fine", 15);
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
        const int prima = IstruzioniAperte(a);
        try {
            // One placeholder, two values. The constructor throws, so the destructor of q never
            // runs and the statement must be released before the exception gets here.
            Lettura q(a, QStringLiteral("SELECT ?"), {1, 2});
            QFAIL("nessuna eccezione");
        } catch (const EccezioneDB&) {
        }
        // Compared with the earlier count rather than with zero, so statements already open on the
        // connection do not matter.
        QCOMPARE(IstruzioniAperte(a), prima);
    }
};

QTEST_MAIN(TestLettura)
#include "tst_Lettura.moc"
