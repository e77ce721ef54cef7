/*
 * Checks LeggiFileJet, FileJet and DataOraJet against sample files, damaged copies of them and
 * bare day numbers. initTestCase reads the three sample files once into letti_; the table,
 * mdb-export and known-value tests take their readings from that map, so they depend on Qt Test
 * running initTestCase first. Each function ending in _data supplies the rows of the test whose
 * name it extends, and the test fetches the columns by name and type, so both sides must change
 * together. The damage and time-limit tests call the reader themselves and leave letti_ alone.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cmath>

#include "legacy/LetturaJet.h"
#include "support/Fixture.h"
#include "support/Strumenti.h"

// Reading the Jet files of other programs (sample files collected for testing Jet readers): every
// type, both format versions, both code pages, against mdb-export where it agrees and against
// the values known from the files where it does not.
class TestLetturaJet : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void tabelle_data();
    void tabelle();
    void concordaConMdbExport_data();
    void concordaConMdbExport();
    void valoriNoti_data();
    void valoriNoti();
    void dataOra_data();
    void dataOra();
    void fileIllegibile_data();
    void fileIllegibile();
    void letturaCheNonTermina();

  private:
    static QString Fixture(const QString& nome) {
        return FileFixture(QStringLiteral("jet/") + nome);
    }
    // Points into letti_, so the result holds only while that file's entry stays unchanged;
    // nullptr when no table has that name.
    const TabellaJet* Tabella(const QString& file, const QString& nome);
    // One reading per sample file, keyed by the bare file name that the data rows also use.
    QMap<QString, EsitoLetturaJet> letti_;
};

void TestLetturaJet::initTestCase() {
    for (const char* file : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"}) {
        const QString nome = QLatin1String(file);
        RICHIEDI_FIXTURE(QStringLiteral("jet/") + nome);
        letti_.insert(nome, LeggiFileJet(Fixture(nome)));
        // A failure here makes Qt Test skip all the other test functions, so none of them works on
        // a reading that went wrong.
        QVERIFY2(letti_[nome].ok(), qPrintable(letti_[nome].errore));
    }
}

const TabellaJet* TestLetturaJet::Tabella(const QString& file, const QString& nome) {
    // operator[] adds an empty reading for a file name that was not loaded; the loop then finds
    // nothing and the caller gets nullptr.
    for (const TabellaJet& t : letti_[file].tabelle) {
        if (t.nome == nome) {
            return &t;
        }
    }
    return nullptr;
}

void TestLetturaJet::tabelle_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("nomi");
    // Row counts in the same order as nomi. The list may be empty, and then only the table names
    // are checked.
    QTest::addColumn<QList<int>>("righe");
    QTest::newRow("Jet 3, with a table whose name is not ASCII")
        << QStringLiteral("nwind.mdb")
        << QStringList{QStringLiteral("Order Details"), QStringLiteral("Orders"),
                       QStringLiteral("Products"),      QStringLiteral("Shippers"),
                       QStringLiteral("Categories"),    QStringLiteral("Customers"),
                       QStringLiteral("Employees"),     QStringLiteral("Suppliers"),
                       QStringLiteral("Umsätze")}
        << QList<int>{2155, 830, 77, 3, 8, 91, 9, 29, 830};
    QTest::newRow("Jet 4") << QStringLiteral("DateTestDatabase.mdb")
                           << QStringList{QStringLiteral("DateTest")} << QList<int>{6};
    // No counts are given for this file, so the loop over righe does not run for it.
    QTest::newRow("ACE") << QStringLiteral("ASampleDatabase.accdb")
                         << QStringList{QStringLiteral("Asset Items")} << QList<int>{};
}

void TestLetturaJet::tabelle() {
    QFETCH(QString, file);
    QFETCH(QStringList, nomi);
    QFETCH(QList<int>, righe);
    QVERIFY(FileJet(Fixture(file)));
    const QList<TabellaJet>& tabelle = letti_[file].tabelle;
    QStringList letti;
    for (const TabellaJet& t : tabelle) {
        letti << t.nome;
        for (const QVariantList& r : t.righe) {
            // Every row must be as wide as the column list, nulls included, because the other
            // tests use a column's index to pick its value out of a row.
            QCOMPARE(r.size(), t.colonne.size());
        }
    }
    // Compares order as well as names. It must come before the counts, since they are matched to
    // the tables by position.
    QCOMPARE(letti, nomi);
    for (qsizetype i = 0; i < righe.size(); ++i) {
        QCOMPARE(tabelle.at(i).righe.size(), righe.at(i));
    }
}

void TestLetturaJet::concordaConMdbExport_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tabella");
    for (const char* t : {"Order Details", "Orders", "Products", "Shippers", "Categories",
                          "Customers", "Employees", "Suppliers", "Umsätze"}) {
        // The row title takes the raw bytes, while the table name has to be decoded as UTF-8 to
        // match Umsätze.
        QTest::newRow(t) << QStringLiteral("nwind.mdb") << QString::fromUtf8(t);
    }
    QTest::newRow("DateTest") << QStringLiteral("DateTestDatabase.mdb")
                              << QStringLiteral("DateTest");
    QTest::newRow("Asset Items") << QStringLiteral("ASampleDatabase.accdb")
                                 << QStringLiteral("Asset Items");
}

// Every cell as mdb-export writes it (no quotes, unit and record separators, OLE as hex), except
// where mdb-export is known to be wrong: dates before 1900 and after about 2700 (it prints day 0
// of 1900) and Singles
// (it prints the float's binary expansion, 0.15000001, where the file's value is 0,15).
void TestLetturaJet::concordaConMdbExport() {
    QFETCH(QString, file);
    QFETCH(QString, tabella);
    QProcess p;
    // Control characters separate cells and rows because the text itself can hold line breaks, as
    // the DateTest memo does. Without a header line, output row r is row r of the table. Both date
    // formats are the same, so a date column is compared in one form whichever of the two applies.
    p.start(
        QStringLiteral("mdb-export"),
        {QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-d"), QStringLiteral("\x1f"),
         QStringLiteral("-R"), QStringLiteral("\x1e"), QStringLiteral("-b"), QStringLiteral("hex"),
         QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-T"),
         QStringLiteral("%Y-%m-%d %H:%M:%S"), Fixture(file), tabella});
    // A program that cannot start, one that runs over 60 seconds and one that returns a nonzero
    // code all lead to the skip.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        QSKIP("mdb-export is not installed");
    }
    QStringList righe = QString::fromUtf8(p.readAllStandardOutput()).split(QChar(0x1e));
    // The separator also follows the last row, so split leaves an empty string at the end. split
    // returns at least one item, so last() is valid even without output, and an empty table then
    // gives zero rows.
    if (righe.last().isEmpty()) {
        righe.removeLast();
    }
    const TabellaJet* t = Tabella(file, tabella);
    QVERIFY(t != nullptr);
    QCOMPARE(t->righe.size(), righe.size());
    int confrontati = 0;
    for (qsizetype r = 0; r < righe.size(); ++r) {
        const QStringList celle = righe.at(r).split(QChar(0x1f));
        QCOMPARE(celle.size(), t->colonne.size());
        for (qsizetype c = 0; c < celle.size(); ++c) {
            const QVariant v = t->righe.at(r).at(c);
            const QString& atteso = celle.at(c);
            // Names the cell in failure messages, counting rows from 1. Column name and value go
            // in through a single arg call, so a percent sign and digit inside the column name are
            // not replaced by the value.
            const QString dove = QStringLiteral("%1 row %2 %3: %4")
                                     .arg(tabella)
                                     .arg(r + 1)
                                     .arg(t->colonne.at(c).nome, atteso);
            // A null is an invalid QVariant and must match an empty cell. It is not counted as
            // compared.
            if (!v.isValid()) {
                QVERIFY2(atteso.isEmpty(), qPrintable(dove));
                continue;
            }
            switch (t->colonne.at(c).tipo) {
                case TipoJet::SiNo:
                    QCOMPARE(v.toBool() ? QStringLiteral("1") : QStringLiteral("0"), atteso);
                    break;
                case TipoJet::Intero:
                    QCOMPARE(QString::number(v.toLongLong()), atteso);
                    break;
                // The value is a whole number of ten-thousandths: 98000 becomes 9.8000. The sign
                // is written apart because the division drops it for amounts between -1 and 0:
                // -5000 gives 0 and 5000, and so -0.5000.
                case TipoJet::Valuta: {
                    const qint64 n = v.toLongLong();
                    QCOMPARE(QStringLiteral("%1%2.%3")
                                 .arg(n < 0 ? QStringLiteral("-") : QString())
                                 .arg(std::llabs(n) / 10000)
                                 .arg(std::llabs(n) % 10000, 4, 10, QLatin1Char('0')),
                             atteso);
                    break;
                }
                // The tolerance is relative above 1 and absolute below it. For 0.15 against
                // 0.15000001 the difference is 0.00000001, well within 0.000001.
                case TipoJet::Reale:
                    QVERIFY2(std::fabs(v.toDouble() - atteso.toDouble()) <=
                                 1e-6 * std::max(1.0, std::fabs(v.toDouble())),
                             qPrintable(dove));
                    break;
                case TipoJet::DataOra:
                    // The continue goes on to the next cell, past the counter. Years 1900 and 2700
                    // themselves are still compared; some of the years left out here are checked
                    // in valoriNoti.
                    if (v.toDateTime().date().year() < 1900 ||
                        v.toDateTime().date().year() > 2700) {
                        continue;
                    }
                    QCOMPARE(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             atteso);
                    break;
                case TipoJet::Testo:
                case TipoJet::Memo:
                case TipoJet::Altro:
                    QCOMPARE(v.toString(), atteso);
                    break;
                case TipoJet::Binario:
                    QCOMPARE(QString::fromLatin1(v.toByteArray().toHex().toUpper()), atteso);
                    break;
            }
            ++confrontati;
        }
    }
    // Keeps a table from passing when every cell was null or left out and nothing was compared.
    QVERIFY(confrontati > 0);
}

void TestLetturaJet::valoriNoti_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tabella");
    // Counted from 0, unlike the row number in the mdb-export messages.
    QTest::addColumn<int>("riga");
    QTest::addColumn<QString>("colonna");
    QTest::addColumn<QVariant>("atteso");
    const QString nw = QStringLiteral("nwind.mdb");
    const QString dt = QStringLiteral("DateTestDatabase.mdb");
    // Midnight in UTC. QDateTime equality compares instants, so an expected value in local time
    // would match or not depending on the machine's time zone.
    auto giorno = [](int a, int m, int g) {
        return QVariant(QDateTime(QDate(a, m, g), QTime(0, 0), QTimeZone::utc()));
    };
    QTest::newRow("Jet 3 accented text (Windows-1252)")
        << nw << QStringLiteral("Customers") << 4 << QStringLiteral("CompanyName")
        << QVariant(QStringLiteral("Berglunds snabbköp"));
    // The two spaces before the 8 are part of the stored value and must survive the reading.
    QTest::newRow("Jet 3 accented text (Windows-1252), second")
        << nw << QStringLiteral("Customers") << 4 << QStringLiteral("Address")
        << QVariant(QStringLiteral("Berguvsvägen  8"));
    // 98000 ten-thousandths are 9.80; the value is expected as an integer, not as a floating-point
    // number.
    QTest::newRow("currency to the cent (ten-thousandths)")
        << nw << QStringLiteral("Order Details") << 1 << QStringLiteral("UnitPrice")
        << QVariant(qint64(98000));
    // Widening the stored single to a double would give about 0.15000000596; the reader must
    // return the double 0.15 instead.
    QTest::newRow("single as the typed decimal") << nw << QStringLiteral("Order Details") << 6
                                                 << QStringLiteral("Discount") << QVariant(0.15);
    QTest::newRow("long integer") << nw << QStringLiteral("Order Details") << 0
                                  << QStringLiteral("OrderID") << QVariant(qint64(10248));
    QTest::newRow("yes") << nw << QStringLiteral("Products") << 4 << QStringLiteral("Discontinued")
                         << QVariant(true);
    QTest::newRow("no") << nw << QStringLiteral("Products") << 0 << QStringLiteral("Discontinued")
                        << QVariant(false);
    // Row 829 is the last of the 830 orders. The empty QVariant stands for null.
    QTest::newRow("null date") << nw << QStringLiteral("Orders") << 829
                               << QStringLiteral("ShippedDate") << QVariant();
    QTest::newRow("table whose name is not ASCII")
        << nw << QString::fromUtf8("Umsätze") << 0 << QStringLiteral("OrderID")
        << QVariant(qint64(10330));
    QTest::newRow("Jet 4 compressed text")
        << dt << QStringLiteral("DateTest") << 0 << QStringLiteral("ShortTextCol")
        << QVariant(QStringLiteral("Hello"));
    QTest::newRow("Jet 4 memo with a line break")
        << dt << QStringLiteral("DateTest") << 5 << QStringLiteral("LongTextCol")
        << QVariant(QStringLiteral("New line\r\nin field"));
    QTest::newRow("after 2000") << dt << QStringLiteral("DateTest") << 0
                                << QStringLiteral("DateCol") << giorno(2021, 12, 2);
    // This row and the ones for 1898, 1899 and 634 cover years that the comparison with mdb-export
    // passes over.
    QTest::newRow("year 9999") << dt << QStringLiteral("DateTest") << 1
                               << QStringLiteral("DateTimeCol") << giorno(9999, 1, 1);
    QTest::newRow("before 1900") << dt << QStringLiteral("DateTest") << 2
                                 << QStringLiteral("DateTimeCol") << giorno(1898, 1, 1);
    QTest::newRow("the year before 1900")
        << dt << QStringLiteral("DateTest") << 2 << QStringLiteral("DateCol") << giorno(1899, 1, 1);
    QTest::newRow("1900") << dt << QStringLiteral("DateTest") << 2 << QStringLiteral("TimeCol")
                          << giorno(1900, 1, 1);
    QTest::newRow("before 1000") << dt << QStringLiteral("DateTest") << 3
                                 << QStringLiteral("TimeCol") << giorno(634, 1, 1);
}

void TestLetturaJet::valoriNoti() {
    QFETCH(QString, file);
    QFETCH(QString, tabella);
    QFETCH(int, riga);
    QFETCH(QString, colonna);
    QFETCH(QVariant, atteso);
    const TabellaJet* t = Tabella(file, tabella);
    QVERIFY(t != nullptr);
    // Stays -1 when no column has the name, and the check after the loop stops the test before the
    // index is used.
    int c = -1;
    for (qsizetype i = 0; i < t->colonne.size(); ++i) {
        if (t->colonne.at(i).nome == colonna) {
            c = static_cast<int>(i);
        }
    }
    QVERIFY(c >= 0);
    const QVariant v = t->righe.at(riga).at(c);
    // Validity is compared first, so a null is never taken for a zero, a false or an empty text.
    QCOMPARE(v.isValid(), atteso.isValid());
    if (atteso.isValid()) {
        // QVariant equality converts between numeric types, so the integer 10248 would equal the
        // double 10248.0. Comparing the type as well pins down what the reader returns for each
        // kind of column.
        QCOMPARE(v.typeId(), atteso.typeId());
        QCOMPARE(v, atteso);
    }
}

void TestLetturaJet::dataOra_data() {
    QTest::addColumn<double>("giorni");
    QTest::addColumn<QString>("atteso");  // empty: not a date
    QTest::newRow("the zero day") << 0.0 << QStringLiteral("1899-12-30 00:00:00");
    // Two days after 1899-12-30 is 1900-01-01, and 0.75 of 24 hours is 18:00. In the next row,
    // -1.25 goes back one day and then adds 6 hours; plain addition would give 1899-12-28 18:00.
    QTest::newRow("time after 1900") << 2.75 << QStringLiteral("1900-01-01 18:00:00");
    // Before the zero day the whole days go back while the fraction still adds hours.
    QTest::newRow("time before the zero day") << -1.25 << QStringLiteral("1899-12-29 06:00:00");
    // The time is 23:59:59.6 on 1899-12-30. Rounding to the second must carry over into the next
    // day, not stop at 23:59:59 or give a second of 60.
    QTest::newRow("half a second before midnight")
        << 1.0 - 0.4 / 86400 << QStringLiteral("1899-12-31 00:00:00");
    QTest::newRow("first day") << -657434.0 << QStringLiteral("0100-01-01 00:00:00");
    // Noon of the last day is still accepted; the whole number 2958466, half a day later, is the
    // first value past the range.
    QTest::newRow("last day") << 2958465.5 << QStringLiteral("9999-12-31 12:00:00");
    QTest::newRow("before year 100") << -657436.0 << QString();
    QTest::newRow("after 9999") << 2958466.0 << QString();
    QTest::newRow("not a number") << std::nan("") << QString();
}

void TestLetturaJet::dataOra() {
    QFETCH(double, giorni);
    QFETCH(QString, atteso);
    const QDateTime d = DataOraJet(giorni);
    // An empty expected text means that DataOraJet must return an invalid QDateTime.
    QCOMPARE(d.isValid(), !atteso.isEmpty());
    if (d.isValid()) {
        QCOMPARE(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), atteso);
    }
}

void TestLetturaJet::fileIllegibile_data() {
    QTest::addColumn<QString>("origine");
    QTest::addColumn<qint64>("taglio");  // bytes kept; -1 the whole file
    QTest::addColumn<qint64>("azzera");  // first byte of a run of 4096 zeroed, or -1
    QTest::addColumn<QString>("messaggio");
    // Only a part of the expected message, since the test looks for it inside the error text.
    const QString danno = QStringLiteral("danneggiato o incompleto");
    // nwind.mdb has pages of 2048 bytes, and 1500000 / 2048 is about 732.4, so the cut falls
    // inside a page.
    QTest::newRow("cut mid-page") << QStringLiteral("nwind.mdb") << qint64(1500000) << qint64(-1)
                                  << danno;
    // Ten whole pages of 4096 bytes remain, so the length is still a multiple of the page size and
    // the loss has to be noticed in another way.
    QTest::newRow("cut at a page, Jet 4")
        << QStringLiteral("DateTestDatabase.mdb") << qint64(4096 * 10) << qint64(-1) << danno;
    QTest::newRow("cut to its header")
        << QStringLiteral("nwind.mdb") << qint64(2048) << qint64(-1) << danno;
    QTest::newRow("no Jet file") << QStringLiteral("README.md") << qint64(-1) << qint64(-1)
                                 << QStringLiteral("non è un archivio della versione precedente");
    // With no source file the test writes no copy, and the path it reads does not exist.
    QTest::newRow("missing") << QString() << qint64(-1) << qint64(-1)
                             << QStringLiteral("non esiste");
    // The page of the catalogue, then a data page of Order Details.
    QTest::newRow("catalogue zeroed")
        << QStringLiteral("nwind.mdb") << qint64(-1) << qint64(2048 * 2) << danno;
}

void TestLetturaJet::fileIllegibile() {
    QFETCH(QString, origine);
    QFETCH(qint64, taglio);
    QFETCH(qint64, azzera);
    QFETCH(QString, messaggio);
    QTemporaryDir d;
    // Every source is copied under the same .mdb name, README.md too, so the extension cannot tell
    // the reader that it is no Jet file. The fixtures themselves stay untouched.
    const QString copia = d.filePath(QStringLiteral("Danneggiato.mdb"));
    if (!origine.isEmpty()) {
        QFile f(Fixture(origine));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray byte = f.readAll();
        if (taglio >= 0) {
            byte.truncate(taglio);
        }
        if (azzera >= 0) {
            // Replaces as many bytes as it removes, so the length stays the same and only the
            // content is damaged. From byte 4096 in nwind.mdb the run covers pages 2 and 3,
            // counted from 0.
            byte.replace(azzera, 4096, QByteArray(4096, '\0'));
        }
        QVERIFY(ScriviFile(copia, byte));
    }
    const EsitoLetturaJet esito = LeggiFileJet(copia);
    QVERIFY(!esito.ok());
    QVERIFY2(esito.errore.contains(messaggio), qPrintable(esito.errore));
    // A failed reading must hand over no tables at all, not even those read before the damage.
    QVERIFY(esito.tabelle.isEmpty());
}

// A reading past its time limit (here 1 ms, where a damaged file can make libmdb loop without
// end) is ended and told as damage.
void TestLetturaJet::letturaCheNonTermina() {
    // The file is intact, so only the limit can end this reading; the test relies on a whole
    // reading taking longer than 1 ms.
    const EsitoLetturaJet esito = LeggiFileJet(Fixture(QStringLiteral("nwind.mdb")), 1);
    QVERIFY(!esito.ok());
    QVERIFY2(esito.errore.contains(QStringLiteral("la lettura non termina")),
             qPrintable(esito.errore));
    QVERIFY(esito.tabelle.isEmpty());
    // The same file with the limit of its size reads whole.
    QVERIFY(LeggiFileJet(Fixture(QStringLiteral("nwind.mdb"))).ok());
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestLetturaJet)
#include "tst_lettura_jet.moc"
