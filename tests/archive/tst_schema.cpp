/*
 * Runs Qt Test cases against a newly made archive, comparing what SQLite itself reports about
 * tables and indexes with the definitions in Schema, then checking what the engine refuses and how
 * it compares names and text. Each case builds its own ArchivioTemporaneo, so none relies on rows
 * left by another. The rejection cases are a data table: vincoliRifiutati_data supplies statement,
 * parameters and expected code, and vincoliRifiutati runs once for each row.
 */
#include <QTest>

#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "support/ArchivioTemporaneo.h"

// The archive as a new one is made: every table, field and index, and the engine refusing what
// the tables do not admit.
class TestSchema : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void nuovoArchivioHaOgniTabellaECampo();
    void indiciQualificatiPerTabella();
    void vincoliRifiutati_data();
    void vincoliRifiutati();
    void nomiSenzaRiguardoAlleMaiuscole();
    void testiInUguaglianzaSenzaMaiuscole();
};

// Walks Schema::Tabelle() and asks SQLite for the columns really present, so a table added to the
// schema is covered here without editing the test.
void TestSchema::nuovoArchivioHaOgniTabellaECampo() {
    ArchivioTemporaneo t;
    for (const DefinizioneTabella* tabella : Schema::Tabelle()) {
        QStringList attesi;
        for (const DefinizioneCampo& campo : tabella->campi) {
            attesi << QLatin1String(campo.nome);
        }
        QStringList presenti;
        for (const QVariantList& r :
             t.Righe(QStringLiteral("SELECT name FROM pragma_table_info(?)"),
                     {QLatin1String(tabella->nome)})) {
            presenti << r.at(0).toString();
        }
        // The lists are compared in order and with case, so a field moved or respelled fails as
        // surely as a missing one. A missing table gives no columns at all and fails here too.
        QCOMPARE(presenti, attesi);
        QVERIFY2(t.Valore(QStringLiteral("SELECT strict FROM pragma_table_list WHERE name = ?"),
                          {QLatin1String(tabella->nome)})
                         .toInt() == 1,
                 tabella->nome);
    }
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 0);
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor")).toInt(), 0);
}

void TestSchema::indiciQualificatiPerTabella() {
    ArchivioTemporaneo t;
    auto indice = [&](const QString& nome) {
        return t.Righe(QStringLiteral("SELECT tbl_name, \"unique\" FROM sqlite_schema s JOIN "
                                      "pragma_index_list(s.tbl_name) l ON l.name = s.name WHERE "
                                      "s.type = 'index' AND s.name = ?"),
                       {nome});
    };
    QCOMPARE(indice(QStringLiteral("TabellaMovimenti_PrimaryKey")).size(), 1);
    // value() yields an invalid variant, read as 0, when no row comes back, so expecting 1 also
    // proves that the index exists.
    QCOMPARE(indice(QStringLiteral("Variabili_NomeVarInd")).value(0).value(1).toInt(), 1);
    QCOMPARE(indice(QStringLiteral("Stampa_Primario")).value(0).value(1).toInt(), 1);
    QCOMPARE(indice(QStringLiteral("Stampa_Secondario")).value(0).value(1).toInt(), 0);
    QCOMPARE(indice(QStringLiteral("Stampa2_Secondrio")).value(0).value(1).toInt(), 0);
}

void TestSchema::vincoliRifiutati_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("parametri");
    QTest::addColumn<int>("codice");
    // 251 characters, one past the limit of 250.
    QTest::newRow("testo oltre 250")
        << "INSERT INTO TabellaMovimenti (Descrizione) VALUES (?)"
        << QVariantList{QString(251, QLatin1Char('x'))} << CodiciErrore::TestoTroppoLungo;
    QTest::newRow("nome variabile oltre 50")
        << "INSERT INTO Variabili (NomeVar) VALUES (?)"
        << QVariantList{QString(51, QLatin1Char('v'))} << CodiciErrore::TestoTroppoLungo;
    QTest::newRow("nome variabile vuoto")
        << "INSERT INTO Variabili (NomeVar) VALUES (?)" << QVariantList{QString(QLatin1String(""))}
        << CodiciErrore::TestoVuotoNonAmmesso;
    // Collides only because vincoliRifiutati first inserts 'Esiste': the key ignores case.
    QTest::newRow("nome variabile doppio, altre maiuscole")
        << "INSERT INTO Variabili (NomeVar) VALUES (?)" << QVariantList{QStringLiteral("ESISTE")}
        << CodiciErrore::ChiaveDuplicata;
    // 2024 is a leap year, yet February still ends on the 29th. This refusal carries the generic
    // code, not one of its own.
    QTest::newRow("data non valida")
        << "INSERT INTO TabellaMovimenti (DataScadenza) VALUES (?)"
        << QVariantList{QStringLiteral("2024-02-30")} << CodiciErrore::ErroreGenerico;
    QTest::newRow("tabella mancante")
        << "SELECT * FROM NonEsiste" << QVariantList{} << CodiciErrore::TabellaNonTrovata;
}

void TestSchema::vincoliRifiutati() {
    QFETCH(QString, sql);
    QFETCH(QVariantList, parametri);
    QFETCH(int, codice);
    ArchivioTemporaneo t;
    // Needed by the duplicate name row, and the single row the last check expects to find.
    t.Esegui(
        QStringLiteral("INSERT INTO Variabili (NomeVar, ValoreStringa) VALUES ('Esiste', 'x')"));
    const int prima = t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt();
    // The failure comes back as the value of Opera, so the test can go on to inspect the code and
    // then the tables.
    const ErroreDB e = Opera(t.c, Modo::Scrittura, [&](Archivio& a) { a.Esegui(sql, parametri); });
    QCOMPARE(e.codice, codice);
    QVERIFY(!MessaggioErrore(e).isEmpty());
    // A refused statement must leave nothing behind: the movements are as many as before and
    // Variabili holds just the seeded row.
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), prima);
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM Variabili")).toInt(), 1);
}

void TestSchema::nomiSenzaRiguardoAlleMaiuscole() {
    ArchivioTemporaneo t;
    t.Esegui(QStringLiteral("INSERT INTO tabellacliFOR (abi, ragionesociale) VALUES ('1', 'R')"));
    QCOMPARE(t.Valore(QStringLiteral("SELECT Abi FROM TabellaCliFor")).toString(),
             QStringLiteral("1"));
    t.Esegui(QStringLiteral("INSERT INTO Variabili (Nomevar) VALUES ('a')"));
    QCOMPARE(t.Valore(QStringLiteral("SELECT NomeVar FROM variabili")).toString(),
             QStringLiteral("a"));
}

// The query has no COLLATE clause or case function, so the match between 'Rossi Srl' and 'ROSSI
// SRL' has to come from the archive's own definition of the field.
void TestSchema::testiInUguaglianzaSenzaMaiuscole() {
    ArchivioTemporaneo t;
    t.Esegui(QStringLiteral("INSERT INTO TabellaCliFor (RagioneSociale) VALUES ('Rossi Srl')"));
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor WHERE RagioneSociale = ?"),
                      {QStringLiteral("ROSSI SRL")})
                 .toInt(),
             1);
}

// Starts a QCoreApplication, so no display is needed. The moc file is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
