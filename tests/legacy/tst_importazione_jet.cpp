#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <sys/mount.h>
#endif

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <array>

#include "archive/Archivio.h"
#include "archive/RiepilogoMovimenti.h"
#include "legacy/ImportazioneJet.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Fixture.h"
#include "support/Radice.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"
#include "support/StrutturaDiProva.h"

// Needed because the data table of conversioni carries these enums as columns, and Qt Test keeps
// column values by metatype.
Q_DECLARE_METATYPE(TipoJet)
Q_DECLARE_METATYPE(TipoCampo)

// From tables of typed values (built here, or read from the sample Jet files) to a new archive:
// names matched without regard to case, values converted by the archive's types, what has no
// place reported, one transaction into a work file renamed only when complete and checked.
class TestImportazioneJet : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test finds the data for a slot by its name plus _data, so the two names of a pair must
    // change together.
    void conversioni_data();
    void conversioni();
    void archivioCompleto();
    void daFileJet();
    void fileJetDanneggiato();
    void nessunaTabellaDellArchivio();
    void destinazioneEsistente();
    void verificaTrovaDifferenze_data();
    void verificaTrovaDifferenze();
    void scritturaImpossibile_data();
    void scritturaImpossibile();
    void riga_di_comando();
    void nomeProposto();

  private:
    // Adds the jet/ folder itself, while RICHIEDI_FIXTURE in the tests below is given the path
    // with jet/ already in it.
    static QString Fixture(const QString& nome) {
        return FileFixture(QStringLiteral("jet/") + nome);
    }
};

namespace {

// Reads the new archive outside the importer, as the program's other routines would.
QList<QVariantList> Righe(const QString& archivio, const QString& sql) {
    // The helper is built with false and then pointed at the file under test, so the query runs on
    // that file. The path must be set before Righe is called.
    ArchivioTemporaneo t(false);
    t.c.PercorsoArchivio = archivio;
    return t.Righe(sql);
}

// First column of the first row. A query without rows gives an invalid QVariant, which isNull()
// reports just like a stored Null.
QVariant Valore(const QString& archivio, const QString& sql) {
    const QList<QVariantList> r = Righe(archivio, sql);
    return r.isEmpty() ? QVariant() : r.front().front();
}

// What the folder holds besides what the test put there: nothing may be left of a failed import.
QStringList Contenuto(const QString& cartella) {
    // Hidden files are listed too, so a work file or journal left under a dotted name would also
    // be seen.
    return QDir(cartella).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Where a test's new archive goes: an archive file in `cartella` named `nome`.mdb, or, when the
// run's archives are on the test server, a database of its own named by the connection file
// `nome`.pgarchivio there, taken away with the object.
class Destinazione {
  public:
    Destinazione(const QTemporaryDir& cartella, const QString& nome) {
        if (ServerDiProva::Attivo()) {
            percorso_ = cartella.filePath(nome + QStringLiteral(".pgarchivio"));
            database_ = ServerDiProva::NuovoDatabase(percorso_);
        } else {
            percorso_ = cartella.filePath(nome + QStringLiteral(".mdb"));
        }
    }
    ~Destinazione() {
        if (!database_.isEmpty()) {
            ServerDiProva::EliminaDatabase(database_);
        }
    }
    Destinazione(const Destinazione&) = delete;
    Destinazione& operator=(const Destinazione&) = delete;

    const QString& Percorso() const { return percorso_; }
    // What the folder holds as the test left it: the connection file of a server archive.
    QStringList Iniziale() const {
        return database_.isEmpty() ? QStringList() : QStringList{QFileInfo(percorso_).fileName()};
    }
    // What a failed import left: files in the folder besides the connection file, and any table,
    // field or index in the server's database.
    QStringList Lasciato() const {
        QStringList resti = Contenuto(QFileInfo(percorso_).absolutePath());
        for (const QString& iniziale : Iniziale()) {
            resti.removeOne(iniziale);
        }
        if (!database_.isEmpty()) {
            resti << Struttura(percorso_);
        }
        return resti;
    }

  private:
    QString percorso_;
    QString database_;
};

// A table's name spelt for the archive's engine (a server keeps names in lower case).
QString NomeTabella(const QString& archivio, const QString& nome) {
    Archivio a(archivio);
    return a.motore().Identificatore(nome);
}

// A digest of the whole content: equal values before and after an import show that no byte of the
// file changed.
QByteArray Impronta(const QString& file) {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Built in UTC so that the calendar day does not depend on the time zone of the machine. The hour
// is there to check that a time of day is dropped: 14 on 5 March must still give 2024-03-05.
QVariant Giorno(int a, int m, int g, int ore = 0) {
    return QDateTime(QDate(a, m, g), QTime(ore, 0), QTimeZone::utc());
}

// A movements table of the earlier program as the reader would give it.
TabellaJet Movimenti() {
    // Names are deliberately in another case than the archive's, as in tabellamovimenti and
    // INDICE. Vecchio has no counterpart in the archive and must be reported, while Chiuso and
    // Riferimento are left out so that their values after an import can be checked. Several tests
    // depend on these two rows, and their expected counts and sums must follow any change here.
    TabellaJet t{QStringLiteral("tabellamovimenti"),
                 {{QStringLiteral("INDICE"), TipoJet::Intero},
                  {QStringLiteral("DataScadenza"), TipoJet::DataOra},
                  {QStringLiteral("Descrizione"), TipoJet::Testo},
                  {QStringLiteral("CliFor"), TipoJet::Testo},
                  {QStringLiteral("Pagamento"), TipoJet::Valuta},
                  {QStringLiteral("Incasso"), TipoJet::Reale},
                  {QStringLiteral("Stato"), TipoJet::Testo},
                  {QStringLiteral("Vecchio"), TipoJet::Testo}},
                 {}};
    // Currency values are integers in ten-thousandths, so 1234500 is 123.45. The second row holds
    // the edge cases: a date before 1900, an empty description that must not become Null, and real
    // Nulls beside it. Over both rows Pagamento adds up to 123.45 and Incasso to 0 + 99.99 =
    // 99.99, the sums that verificaTrovaDifferenze expects.
    t.righe << QVariantList{qint64(7),
                            Giorno(2024, 3, 5, 14),
                            QStringLiteral("Fattura n° 12 – caffè"),
                            QStringLiteral("Rossi Srl"),
                            qint64(1234500),
                            0.0,
                            QStringLiteral("Saldato"),
                            QStringLiteral("x")}
            << QVariantList{qint64(42), Giorno(1899, 6, 1), QStringLiteral(""),
                            QVariant(), QVariant(),         99.99,
                            QVariant(), QVariant()};
    return t;
}

}  // namespace

// The type held by atteso matters as much as its value, because conversioni chooses the comparison
// from it: a whole number is written as qint64, a date as its ISO text. In the refused rows atteso
// stays invalid and is not looked at.
void TestImportazioneJet::conversioni_data() {
    QTest::addColumn<TipoJet>("da");
    QTest::addColumn<QVariant>("valore");
    QTest::addColumn<TipoCampo>("a");
    QTest::addColumn<int>("dimensione");
    QTest::addColumn<QVariant>("atteso");  // invalid: Null stored
    QTest::addColumn<QString>("errore");   // a part of the refusal; empty: accepted
    using J = TipoJet;
    using C = TipoCampo;
    // The length is given because the bytes contain zeros: 4 + 4 + 4 + 4 + 1 = 17. Without it the
    // array would end at the first zero, and the test would no longer show that zeros survive.
    const QByteArray logo("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff", 17);
    // 70000 characters are more than 16 bits can count, and each takes two bytes in UTF-8, so a
    // short length or a mix-up of bytes and characters would show.
    const QString lungo(70000, QChar(0x00e8));
    // The lowest value of a signed 32-bit integer, the inner edge of the accepted range.
    QTest::newRow("Long") << J::Intero << QVariant(qint64(-2147483648LL)) << C::Lungo << 0
                          << QVariant(qint64(-2147483648LL)) << QString();
    // True must be stored as 1, not as the -1 that Basic uses for it.
    QTest::newRow("Yes as 1") << J::SiNo << QVariant(true) << C::Lungo << 0 << QVariant(qint64(1))
                              << QString();
    QTest::newRow("No as 0") << J::SiNo << QVariant(false) << C::Lungo << 0 << QVariant(qint64(0))
                             << QString();
    // A Double is accepted for a Long when it has no fraction. The row with 1.5 further down is
    // the other side of the same rule.
    QTest::newRow("whole Double into Long")
        << J::Reale << QVariant(12.0) << C::Lungo << 0 << QVariant(qint64(12)) << QString();
    // 323800 / 10000 = 32.38.
    QTest::newRow("Currency to the cent")
        << J::Valuta << QVariant(qint64(323800)) << C::Doppio << 0 << QVariant(32.38) << QString();
    // -123456 / 10000 = -12.3456: the sign is kept and nothing is rounded to the cent.
    QTest::newRow("Currency, four decimals kept")
        << J::Valuta << QVariant(qint64(-123456)) << C::Doppio << 0 << QVariant(-12.3456)
        << QString();
    QTest::newRow("Double") << J::Reale << QVariant(0.1) << C::Doppio << 0 << QVariant(0.1)
                            << QString();
    QTest::newRow("Long into Double")
        << J::Intero << QVariant(qint64(5)) << C::Doppio << 0 << QVariant(5.0) << QString();
    // At 23 hours on a leap day, rounding to the nearest day or a shift of time zone would give 1
    // March instead.
    QTest::newRow("date, time dropped") << J::DataOra << Giorno(2024, 2, 29, 23) << C::Data << 0
                                        << QVariant(QStringLiteral("2024-02-29")) << QString();
    QTest::newRow("date before 1900") << J::DataOra << Giorno(1898, 1, 1) << C::Data << 0
                                      << QVariant(QStringLiteral("1898-01-01")) << QString();
    QTest::newRow("accented text")
        << J::Testo << QVariant(QStringLiteral("Società àèìòù €")) << C::Testo << 250
        << QVariant(QStringLiteral("Società àèìòù €")) << QString();
    // Empty text and Null are different values in the archive, and conversioni checks isNull()
    // before it compares the text.
    QTest::newRow("empty text stays empty") << J::Testo << QVariant(QStringLiteral("")) << C::Testo
                                            << 250 << QVariant(QStringLiteral("")) << QString();
    QTest::newRow("long memo") << J::Memo << QVariant(lungo) << C::Memo << 0 << QVariant(lungo)
                               << QString();
    QTest::newRow("logo byte for byte")
        << J::Binario << QVariant(logo) << C::Binario << 0 << QVariant(logo) << QString();
    // An invalid value with no error expected: Null is accepted and stored as Null, whatever the
    // source type says.
    QTest::newRow("Null text") << J::Testo << QVariant() << C::Testo << 250 << QVariant()
                               << QString();
    QTest::newRow("Null date") << J::DataOra << QVariant() << C::Data << 0 << QVariant()
                               << QString();
    // From here on the rows are refusals: the last column holds a piece of the message, and the
    // import must fail as a whole instead of storing Null or a partial number such as 12.
    QTest::newRow("text into Long") << J::Testo << QVariant(QStringLiteral("12a")) << C::Lungo << 0
                                    << QVariant() << QStringLiteral("numero intero");
    QTest::newRow("fraction into Long") << J::Reale << QVariant(1.5) << C::Lungo << 0 << QVariant()
                                        << QStringLiteral("numero intero");
    // 2147483648 is one more than the largest signed 32-bit value, so it must be refused, not
    // wrapped to a negative number.
    QTest::newRow("beyond a Long") << J::Intero << QVariant(qint64(2147483648LL)) << C::Lungo << 0
                                   << QVariant() << QStringLiteral("numero intero");
    // Text is not parsed as a date, since 05/03/2024 could mean 5 March or 3 May.
    QTest::newRow("text into a date") << J::Testo << QVariant(QStringLiteral("05/03/2024"))
                                      << C::Data << 0 << QVariant() << QStringLiteral("data");
    QTest::newRow("bytes into a text")
        << J::Binario << QVariant(logo) << C::Testo << 250 << QVariant() << QStringLiteral("testo");
    // The archive's own limit, never a silent cut.
    QTest::newRow("text longer than its field")
        << J::Testo << QVariant(QStringLiteral("abcdef")) << C::Testo << 5 << QVariant()
        << QStringLiteral("riga 2");
}

void TestImportazioneJet::conversioni() {
    QFETCH(TipoJet, da);
    QFETCH(QVariant, valore);
    QFETCH(TipoCampo, a);
    QFETCH(int, dimensione);
    QFETCH(QVariant, atteso);
    QFETCH(QString, errore);
    const std::array campi{DefinizioneCampo{"Indice", TipoCampo::Contatore},
                           DefinizioneCampo{"Campo", a, dimensione}};
    const std::array indici{DefinizioneIndice{"PrimaryKey", "Indice", true, true}};
    const DefinizioneTabella prova{"Prova", campi, indici};
    // With the archive's movements and registry, without which a file is not taken for one.
    const std::array<const DefinizioneTabella*, 3> schema{&Schema::TabellaMovimenti,
                                                          &Schema::TabellaCliFor, &prova};
    TabellaJet t{QStringLiteral("PROVA"),
                 {{QStringLiteral("indice"), TipoJet::Intero}, {QStringLiteral("campo"), da}},
                 {}};
    // A first row that always converts, so that a refusal on the second undoes the first.
    t.righe << QVariantList{qint64(1), QVariant()} << QVariantList{qint64(2), valore};

    QTemporaryDir d;
    const Destinazione destinazione(d, QStringLiteral("Nuovo"));
    const QString nuovo = destinazione.Percorso();
    const EsitoImportazione esito = ScriviArchivioDaJet({t}, nuovo, schema);
    if (!errore.isEmpty()) {
        QVERIFY(!esito.ok());
        QVERIFY2(esito.errore.contains(errore), qPrintable(esito.errore));
        QVERIFY2(destinazione.Lasciato().isEmpty(), qPrintable(destinazione.Lasciato().join(' ')));
        return;
    }
    QVERIFY2(esito.ok(), qPrintable(esito.errore));
    QCOMPARE(Contenuto(d.path()), QStringList{QFileInfo(nuovo).fileName()});
    const QVariant letto =
        Valore(nuovo, QStringLiteral("SELECT Campo FROM Prova WHERE Indice = 2"));
    QCOMPARE(letto.isNull(), !atteso.isValid());
    if (atteso.isValid()) {
        if (atteso.typeId() == QMetaType::Double) {
            // The nearest double, so it formats as the typed amount.
            QCOMPARE(letto.toDouble(), atteso.toDouble());
        } else if (atteso.typeId() == QMetaType::QByteArray) {
            QCOMPARE(letto.toByteArray(), atteso.toByteArray());
        } else if (atteso.typeId() == QMetaType::LongLong) {
            QCOMPARE(letto.toLongLong(), atteso.toLongLong());
        } else {
            QCOMPARE(letto.toString(), atteso.toString());
        }
    }
}

void TestImportazioneJet::archivioCompleto() {
    TabellaJet configurazioni{QStringLiteral("Configurazioni"),
                              {{QStringLiteral("Indice"), TipoJet::Intero},
                               {QStringLiteral("RagSociale"), TipoJet::Testo},
                               {QStringLiteral("SalvataggioAutomatico"), TipoJet::SiNo},
                               {QStringLiteral("logo"), TipoJet::Binario}},
                              {}};
    const QByteArray logo("BM\0\0\x01\x02\xff", 7);
    configurazioni.righe << QVariantList{qint64(1), QStringLiteral("Ditta àè"), true, logo};
    TabellaJet variabili{QStringLiteral("VARIABILI"),
                         {{QStringLiteral("nomevar"), TipoJet::Testo},
                          {QStringLiteral("ValoreStringa"), TipoJet::Testo}},
                         {}};
    variabili.righe << QVariantList{QStringLiteral("F_Tarvenna_Ordine"), QStringLiteral("-1")};
    TabellaJet vecchia{
        QStringLiteral("TabellaTemporanea"), {{QStringLiteral("X"), TipoJet::Intero}}, {}};
    vecchia.righe << QVariantList{qint64(1)};
    const QList<TabellaJet> tabelle{Movimenti(), configurazioni, variabili, vecchia};

    QTemporaryDir d;
    const Destinazione destinazione(d, QStringLiteral("Ditta (importato)"));
    const QString nuovo = destinazione.Percorso();
    const EsitoImportazione esito = ScriviArchivioDaJet(tabelle, nuovo);
    QVERIFY2(esito.ok(), qPrintable(esito.errore));
    // In the archive's table order, with its spelling.
    QCOMPARE(esito.conteggi.size(), 3);
    QCOMPARE(esito.conteggi.at(0).tabella, QStringLiteral("Configurazioni"));
    QCOMPARE(esito.conteggi.at(0).righe, 1);
    QCOMPARE(esito.conteggi.at(1).tabella, QStringLiteral("Variabili"));
    QCOMPARE(esito.conteggi.at(2).tabella, QStringLiteral("TabellaMovimenti"));
    QCOMPARE(esito.conteggi.at(2).righe, 2);
    QCOMPARE(esito.campiIgnorati, QStringList{QStringLiteral("TabellaMovimenti.Vecchio")});
    QCOMPARE(esito.tabelleIgnorate, QStringList{QStringLiteral("TabellaTemporanea")});

    // Keys as they were; the flag missing from the file is what the structure check gives it,
    // the other missing fields Null.
    const QList<QVariantList> m =
        Righe(nuovo, QStringLiteral("SELECT Indice, DataScadenza, Descrizione, CliFor, Pagamento, "
                                    "Incasso, Stato, Chiuso, Riferimento FROM TabellaMovimenti "
                                    "ORDER BY Indice"));
    QCOMPARE(m.size(), 2);
    QCOMPARE(m[0][0].toLongLong(), 7);
    QCOMPARE(m[0][1].toString(), QStringLiteral("2024-03-05"));
    QCOMPARE(m[0][2].toString(), QStringLiteral("Fattura n° 12 – caffè"));
    QCOMPARE(m[0][4].toDouble(), 123.45);
    QCOMPARE(m[0][7].toLongLong(), 0);
    QVERIFY(m[0][8].isNull());
    QCOMPARE(m[1][0].toLongLong(), 42);
    QCOMPARE(m[1][1].toString(), QStringLiteral("1899-06-01"));
    QCOMPARE(m[1][2].toString(), QStringLiteral(""));
    QVERIFY(!m[1][2].isNull());
    QVERIFY(m[1][3].isNull());
    QCOMPARE(m[1][5].toDouble(), 99.99);
    QCOMPARE(Valore(nuovo, QStringLiteral("SELECT Logo FROM Configurazioni")).toByteArray(), logo);
    QCOMPARE(
        Valore(nuovo, QStringLiteral("SELECT SalvataggioAutomatico FROM Configurazioni")).toInt(),
        1);
    QCOMPARE(Valore(nuovo, QStringLiteral("SELECT ValoreStringa FROM Variabili WHERE NomeVar = "
                                          "'f_tarvenna_ordine'"))
                 .toString(),
             QStringLiteral("-1"));
    // A movement added later gets the next key, and every table of the archive is there.
    ArchivioTemporaneo t(false);
    t.c.PercorsoArchivio = nuovo;
    QCOMPARE(t.AggiungiMovimento(QStringLiteral("2025-01-01"), {}, {}, 1, 0), 43);
    {
        Archivio a(nuovo);
        for (const DefinizioneTabella* tabella : Schema::Tabelle()) {
            QVERIFY2(a.EsisteTabella(Schema::Nome(*tabella)), tabella->nome);
        }
        // With the summary of its movements, which counts the one added.
        QVERIFY(RiepilogoPresente(a));
        QCOMPARE(
            a.Valore(QStringLiteral("SELECT sum(Numero) FROM %1").arg(RiepilogoMovimenti::Tabella))
                .toInt(),
            a.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti WHERE Indice > 0"))
                .toInt());
    }
    SOLO_SU_FILE("le tabelle contate sono quelle dello schema di SQLite");
    // The schema's tables and the summary.
    QCOMPARE(Valore(nuovo, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = "
                                          "'table' AND name NOT LIKE 'sqlite%'"))
                 .toInt(),
             12);
}

// End to end on a sample file, with a schema of the test that names two of its tables: the
// values read from the file reach the archive, and the file is untouched.
void TestImportazioneJet::daFileJet() {
    RICHIEDI_FIXTURE(QStringLiteral("jet/nwind.mdb"));
    const std::array categorie{DefinizioneCampo{"CategoryID", TipoCampo::Contatore},
                               DefinizioneCampo{"categoryname", TipoCampo::Testo, 15},
                               DefinizioneCampo{"Description", TipoCampo::Memo},
                               DefinizioneCampo{"Picture", TipoCampo::Binario}};
    const std::array dettagli{DefinizioneCampo{"OrderID", TipoCampo::Lungo},
                              DefinizioneCampo{"ProductID", TipoCampo::Lungo},
                              DefinizioneCampo{"UnitPrice", TipoCampo::Doppio},
                              DefinizioneCampo{"Discount", TipoCampo::Doppio},
                              DefinizioneCampo{"Nota", TipoCampo::Testo, 10}};
    const std::array<DefinizioneIndice, 0> nessuno{};
    const DefinizioneTabella tCategorie{"Categories", categorie, nessuno};
    const DefinizioneTabella tDettagli{"ORDER DETAILS", dettagli, nessuno};
    const std::array<const DefinizioneTabella*, 4> schema{
        &Schema::TabellaMovimenti, &Schema::TabellaCliFor, &tCategorie, &tDettagli};

    const QString jet = Fixture(QStringLiteral("nwind.mdb"));
    const QByteArray prima = Impronta(jet);
    QTemporaryDir d;
    const Destinazione destinazione(d, QStringLiteral("Nwind"));
    const QString nuovo = destinazione.Percorso();
    const EsitoImportazione esito = ImportaArchivioJet(jet, nuovo, schema);
    QVERIFY2(esito.ok(), qPrintable(esito.errore));
    QCOMPARE(Impronta(jet), prima);
    QCOMPARE(esito.conteggi.size(), 2);
    QCOMPARE(esito.conteggi.at(0).righe, 8);
    QCOMPARE(esito.conteggi.at(1).righe, 2155);
    QVERIFY(esito.campiIgnorati.contains(QStringLiteral("ORDER DETAILS.Quantity")));

    const EsitoLetturaJet letto = LeggiFileJet(jet);
    QVERIFY(letto.ok());
    const TabellaJet& jetCategorie = letto.tabelle.at(4);
    QCOMPARE(jetCategorie.nome, QStringLiteral("Categories"));
    const QList<QVariantList> righe =
        Righe(nuovo, QStringLiteral("SELECT CategoryID, CategoryName, Description, Picture FROM "
                                    "Categories ORDER BY CategoryID"));
    QCOMPARE(righe.size(), 8);
    for (qsizetype i = 0; i < righe.size(); ++i) {
        QCOMPARE(righe[i][0].toLongLong(), jetCategorie.righe[i][0].toLongLong());
        QCOMPARE(righe[i][1].toString(), jetCategorie.righe[i][1].toString());
        QCOMPARE(righe[i][2].toString(), jetCategorie.righe[i][2].toString());
        QCOMPARE(righe[i][3].toByteArray(), jetCategorie.righe[i][3].toByteArray());
        QVERIFY(righe[i][3].toByteArray().size() > 10000);
    }
    const QString dettagliSql = NomeTabella(nuovo, QStringLiteral("ORDER DETAILS"));
    QCOMPARE(Valore(nuovo, QStringLiteral("SELECT UnitPrice FROM %1 WHERE OrderID = 10248 AND "
                                          "ProductID = 42")
                               .arg(dettagliSql))
                 .toDouble(),
             9.8);
    QCOMPARE(Valore(nuovo, QStringLiteral("SELECT Discount FROM %1 WHERE OrderID = 10250 AND "
                                          "ProductID = 51")
                               .arg(dettagliSql))
                 .toDouble(),
             0.15);
    QVERIFY(
        Valore(nuovo,
               QStringLiteral("SELECT count(*) FROM %1 WHERE Nota IS NOT NULL").arg(dettagliSql))
            .toInt() == 0);
}

void TestImportazioneJet::fileJetDanneggiato() {
    RICHIEDI_FIXTURE(QStringLiteral("jet/DateTestDatabase.mdb"));
    QFile f(Fixture(QStringLiteral("DateTestDatabase.mdb")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QTemporaryDir d;
    const QString copia = d.filePath(QStringLiteral("Vecchio.mdb"));
    QVERIFY(ScriviFile(copia, f.read(4096 * 6)));
    const EsitoImportazione esito =
        ImportaArchivioJet(copia, d.filePath(QStringLiteral("Nuovo.mdb")));
    QVERIFY(!esito.ok());
    QVERIFY2(esito.errore.contains(QStringLiteral("danneggiato")), qPrintable(esito.errore));
    QCOMPARE(Contenuto(d.path()), QStringList{QStringLiteral("Vecchio.mdb")});
}

// A readable Jet file with no table of the archive is an error, not an import of zero rows. No
// schema is passed, so the program's own tables are the ones looked for.
void TestImportazioneJet::nessunaTabellaDellArchivio() {
    RICHIEDI_FIXTURE(QStringLiteral("jet/nwind.mdb"));
    QTemporaryDir d;
    const EsitoImportazione esito = ImportaArchivioJet(Fixture(QStringLiteral("nwind.mdb")),
                                                       d.filePath(QStringLiteral("Nuovo.mdb")));
    QVERIFY(!esito.ok());
    QVERIFY2(esito.errore.contains(QStringLiteral("nessuna tabella dell'archivio")),
             qPrintable(esito.errore));
    // The ignored tables are reported even though the import fails, so the user can see what the
    // file did contain.
    QCOMPARE(esito.tabelleIgnorate.size(), 9);
    QVERIFY(Contenuto(d.path()).isEmpty());
}

void TestImportazioneJet::destinazioneEsistente() {
    ArchivioTemporaneo t;
    t.AggiungiMovimento(QStringLiteral("2024-01-01"), QStringLiteral("da tenere"), {}, 1, 0);
    const QByteArray prima = Impronta(t.Percorso());
    const QStringList struttura = Struttura(t.Percorso());
    const EsitoImportazione esito = ScriviArchivioDaJet({Movimenti()}, t.Percorso());
    QVERIFY(!esito.ok());
    QVERIFY2(esito.errore.contains(QStringLiteral("Esiste già")), qPrintable(esito.errore));
    QCOMPARE(Impronta(t.Percorso()), prima);
    QCOMPARE(Struttura(t.Percorso()), struttura);
    QCOMPARE(t.Valore(QStringLiteral("SELECT Descrizione FROM TabellaMovimenti")).toString(),
             QStringLiteral("da tenere"));
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 1);
    QCOMPARE(Contenuto(t.Cartella()), QStringList{QFileInfo(t.Percorso()).fileName()});
}

// Each row changes the archive after a correct import and gives a piece of the message that
// VerificaImportazione must then produce. With no change the message must be empty.
void TestImportazioneJet::verificaTrovaDifferenze_data() {
    QTest::addColumn<QString>("modifica");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("nothing changed") << QString() << QString();
    QTest::newRow("a movement missing")
        << QStringLiteral("DELETE FROM TabellaMovimenti WHERE Indice = 42")
        << QStringLiteral("TabellaMovimenti: 2 righe nel file da importare, 1 nel nuovo archivio");
    // The row counts still agree here, so the sums alone reveal the difference: 0 + 99.99 in the
    // source against 0 + 99.98 in the archive. The message writes amounts with a decimal comma.
    QTest::newRow("a cent lost")
        << QStringLiteral("UPDATE TabellaMovimenti SET Incasso = 99.98 WHERE Indice = 42")
        << QStringLiteral(
               "somma di Incasso 99,99 nel file da importare, "
               "99,98 nel nuovo archivio");
    // The source sum is 1234500 / 10000 = 123.45, and the Null in the second row adds nothing to
    // it.
    QTest::newRow("a payment gone")
        << QStringLiteral("UPDATE TabellaMovimenti SET Pagamento = NULL")
        << QStringLiteral("somma di Pagamento 123,45");
    // An extra row counts as a difference just as a missing one does.
    QTest::newRow("a card too many") << QStringLiteral(
                                            "INSERT INTO TabellaCliFor (RagioneSociale) "
                                            "VALUES ('Rossi Srl')")
                                     << QStringLiteral(
                                            "TabellaCliFor: 1 righe nel file da "
                                            "importare, 2 nel nuovo archivio");
}

void TestImportazioneJet::verificaTrovaDifferenze() {
    QFETCH(QString, modifica);
    QFETCH(QString, atteso);
    TabellaJet clifor{
        QStringLiteral("TabellaCliFor"), {{QStringLiteral("RagioneSociale"), TipoJet::Testo}}, {}};
    clifor.righe << QVariantList{QStringLiteral("Rossi Srl")};
    const QList<TabellaJet> tabelle{Movimenti(), clifor};
    QTemporaryDir d;
    const Destinazione destinazione(d, QStringLiteral("Nuovo"));
    const QString nuovo = destinazione.Percorso();
    QVERIFY(ScriviArchivioDaJet(tabelle, nuovo).ok());
    if (!modifica.isEmpty()) {
        ArchivioTemporaneo t(false);
        t.c.PercorsoArchivio = nuovo;
        t.Esegui(modifica);
    }
    const QString differenze = VerificaImportazione(tabelle, nuovo);
    if (atteso.isEmpty()) {
        QCOMPARE(differenze, QString());
    } else {
        QVERIFY2(differenze.contains(atteso), qPrintable(differenze));
    }
}

// The options go to mount as they are. 192k is 196608 bytes, less than the 409600 of the logo used
// below; with 1m the logo would fit, so in the second case lack of space is not the reason for the
// failure.
void TestImportazioneJet::scritturaImpossibile_data() {
    QTest::addColumn<QString>("opzioni");
    QTest::newRow("full disk") << QStringLiteral("size=192k");
    QTest::newRow("read-only folder") << QStringLiteral("ro,size=1m");
}

// The new archive's folder refuses the writing: the failure is told and nothing is left there.
void TestImportazioneJet::scritturaImpossibile() {
    QFETCH(QString, opzioni);
    SOLO_SU_FILE("il disco pieno e la sola lettura sono della cartella del nuovo file");
#ifndef Q_OS_UNIX
    QSKIP("a small file system of its own is mounted on Linux only");
#else
    if (!ComeRadice()) {
        QSKIP("a small file system of its own needs root");
    }
    QTemporaryDir d;
    const QByteArray cartella = QFile::encodeName(d.path());
    if (mount("tmpfs", cartella.constData(), "tmpfs", 0, opzioni.toLatin1().constData()) != 0) {
        QSKIP("tmpfs cannot be mounted here");
    }
    struct Smonta {
        QByteArray c;
        ~Smonta() { umount(c.constData()); }
    } smonta{cartella};
    TabellaJet configurazioni{
        QStringLiteral("Configurazioni"),
        {{QStringLiteral("Indice"), TipoJet::Intero}, {QStringLiteral("Logo"), TipoJet::Binario}},
        {}};
    configurazioni.righe << QVariantList{qint64(1), QByteArray(400 * 1024, 'x')};
    const EsitoImportazione esito =
        ScriviArchivioDaJet({Movimenti(), configurazioni}, d.filePath(QStringLiteral("Nuovo.mdb")));
    QVERIFY(!esito.ok());
    QVERIFY(!esito.errore.isEmpty());
    QVERIFY(esito.conteggi.isEmpty());
    QVERIFY2(Contenuto(d.path()).isEmpty(), qPrintable(Contenuto(d.path()).join(' ')));
#endif
}

// Tells the exit codes apart: 1 when the import is refused, 2 when the arguments are wrong. None
// of the three calls may create the new archive.
void TestImportazioneJet::riga_di_comando() {
    QTemporaryDir d;
    const QString nuovo = d.filePath(QStringLiteral("Nuovo.mdb"));
    // The macro is a string literal joined to the file name at compile time. A text file stands
    // for any input that is not a Jet database, and its message differs from the one for a damaged
    // file.
    const EsitoCli danneggiato = EseguiCli(
        {QStringLiteral("importa"), QStringLiteral(TARVENNA_SORGENTI "/README.md"), nuovo});
    QCOMPARE(danneggiato.codice, 1);
    QVERIFY(
        danneggiato.err.contains(QStringLiteral("non è un archivio della versione precedente")));
    // With one path missing the program must show the usage and not take the remaining one as the
    // source.
    const EsitoCli uso = EseguiCli({QStringLiteral("importa"), nuovo});
    QCOMPARE(uso.codice, 2);
    QVERIFY(uso.err.contains(QStringLiteral("importa FILE.mdb NUOVO.mdb")));
    QVERIFY(Contenuto(d.path()).isEmpty());
    // A Jet file of another program: its tables are named, and nothing is written.
    RICHIEDI_FIXTURE(QStringLiteral("jet/nwind.mdb"));
    const EsitoCli altro =
        EseguiCli({QStringLiteral("importa"), Fixture(QStringLiteral("nwind.mdb")), nuovo});
    QCOMPARE(altro.codice, 1);
    // The warning for an ignored table is printed although the import ends with an error. The name
    // with an umlaut also checks that non-ASCII names survive the path from the file to the error
    // stream.
    QVERIFY(
        altro.err.contains(QString::fromUtf8("tabella non importata (l'archivio non la "
                                             "prevede): Umsätze")));
    QVERIFY(altro.err.contains(QStringLiteral("nessuna tabella dell'archivio")));
    QVERIFY(Contenuto(d.path()).isEmpty());
}

// The suffix goes before the extension and the folder is kept, so in both examples the proposed
// name differs from the source. An upper-case .MDB becomes .mdb.
void TestImportazioneJet::nomeProposto() {
    QCOMPARE(NomeArchivioImportato(QStringLiteral("/dati/Ditta Rossi.mdb")),
             QStringLiteral("/dati/Ditta Rossi (importato).mdb"));
    QCOMPARE(NomeArchivioImportato(QStringLiteral("/dati/ARCHIVIO.MDB")),
             QStringLiteral("/dati/ARCHIVIO (importato).mdb"));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestImportazioneJet)
#include "tst_importazione_jet.moc"
