#include <QTest>

#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "support/ArchivioTemporaneo.h"
#include "support/ServerDiProva.h"
#include "support/StrutturaDiProva.h"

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

void TestSchema::nuovoArchivioHaOgniTabellaECampo() {
    ArchivioTemporaneo t;
    {
        Archivio a(t.Percorso());
        // Each name as the engine keeps it: on a server in lower case, as its unquoted names.
        const auto nome = [&](const QString& n) { return a.motore().Identificatore(n); };
        for (const DefinizioneTabella* tabella : Schema::Tabelle()) {
            QStringList attesi;
            for (const DefinizioneCampo& campo : tabella->campi) {
                attesi << nome(QLatin1String(campo.nome));
            }
            QStringList presenti;
            for (const QString& campo : a.Campi(QLatin1String(tabella->nome))) {
                presenti << nome(campo);
            }
            QCOMPARE(presenti, attesi);
        }
    }
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 0);
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor")).toInt(), 0);
    SOLO_SU_FILE("le tabelle STRICT sono di SQLite, le cui colonne altrimenti non hanno tipo");
    for (const DefinizioneTabella* tabella : Schema::Tabelle()) {
        QVERIFY2(t.Valore(QStringLiteral("SELECT strict FROM pragma_table_list WHERE name = ?"),
                          {QLatin1String(tabella->nome)})
                         .toInt() == 1,
                 tabella->nome);
    }
}

void TestSchema::indiciQualificatiPerTabella() {
    ArchivioTemporaneo t;
    const auto indice = [&](const char* nome) {
        return LeggiIndice(t.Percorso(), QLatin1String(nome));
    };
    const struct {
        const char* nome;
        const char* tabella;
        const char* campi;
        bool univoco;
    } attesi[] = {{"TabellaMovimenti_PrimaryKey", "TabellaMovimenti", "Indice", true},
                  {"Variabili_NomeVarInd", "Variabili", "NomeVar", true},
                  {"Stampa_Primario", "Stampa", "Indice", true},
                  {"Stampa_Secondario", "Stampa", "IndiceRif", false},
                  {"Stampa2_Secondrio", "Stampa2", "IndiceRif", false}};
    for (const auto& atteso : attesi) {
        const std::optional<IndiceLetto> letto = indice(atteso.nome);
        QVERIFY2(letto.has_value(), atteso.nome);
        QVERIFY2(letto->tabella.compare(QLatin1String(atteso.tabella), Qt::CaseInsensitive) == 0,
                 qPrintable(letto->tabella));
        QVERIFY2(letto->campi.compare(QLatin1String(atteso.campi), Qt::CaseInsensitive) == 0,
                 qPrintable(letto->campi));
        QVERIFY2(letto->univoco == atteso.univoco, atteso.nome);
    }
    // The name alone, without its table, is no index.
    QVERIFY(!indice("PrimaryKey").has_value());
}

void TestSchema::vincoliRifiutati_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("parametri");
    QTest::addColumn<int>("codice");
    QTest::newRow("testo oltre 250")
        << "INSERT INTO TabellaMovimenti (Descrizione) VALUES (?)"
        << QVariantList{QString(251, QLatin1Char('x'))} << CodiciErrore::TestoTroppoLungo;
    QTest::newRow("nome variabile oltre 50")
        << "INSERT INTO Variabili (NomeVar) VALUES (?)"
        << QVariantList{QString(51, QLatin1Char('v'))} << CodiciErrore::TestoTroppoLungo;
    QTest::newRow("nome variabile vuoto")
        << "INSERT INTO Variabili (NomeVar) VALUES (?)" << QVariantList{QString(QLatin1String(""))}
        << CodiciErrore::TestoVuotoNonAmmesso;
    QTest::newRow("nome variabile doppio, altre maiuscole")
        << "INSERT INTO Variabili (NomeVar) VALUES (?)" << QVariantList{QStringLiteral("ESISTE")}
        << CodiciErrore::ChiaveDuplicata;
    QTest::newRow("data non valida")
        << "INSERT INTO TabellaMovimenti (DataScadenza) VALUES (?)"
        << QVariantList{QStringLiteral("2024-02-30")} << CodiciErrore::ValoreNonValido;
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
