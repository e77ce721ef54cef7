/*
 * Checks the functions that find, save, delete and list registry cards, and the one that builds a
 * name from surname and first name. Tests that need an archive create their own, fill it through
 * plain SQL and read results back by SQL as well, so that an error shared by saving and loading
 * can't hide. The name serves as the key of a card: it is matched without regard to case but with
 * its blanks, and when several cards match, the first by Indice is the one used. Output arguments
 * are often seeded with the wrong value beforehand, to prove that the function sets them.
 */
#include <QTest>

#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "registry/Anagrafiche.h"
#include "support/ArchivioTemporaneo.h"

namespace {
// Adds a card by SQL with its name and, optionally, its city; the other fields stay null, as an
// archive written by other means may hold them.
void AggiungiScheda(const ArchivioTemporaneo& t, const QVariant& nome, const QString& citta = {}) {
    // The values are bound to the placeholders, so a name with an apostrophe needs no escaping.
    // The name is a QVariant because the list test also stores a null one.
    t.Esegui(QStringLiteral("INSERT INTO TabellaCliFor (RagioneSociale, Citta) VALUES (?, ?)"),
             {nome, citta});
}

// A card whose every field holds a text of its own, so that a field written into the wrong
// column shows.
SchedaAnagrafica SchedaCompleta(const QString& nome) {
    SchedaAnagrafica s;
    // CampiScheda pairs each column name with a pointer to the member that holds it; Citta, for
    // instance, receives "Citta di prova".
    for (const CampoScheda& campo : CampiScheda()) {
        s.*campo.membro = QStringLiteral("%1 di prova").arg(QLatin1String(campo.nome));
    }
    // Set after the loop, which would otherwise overwrite them. The note has two lines, so that a
    // lost line break is noticed.
    s.RagioneSociale = nome;
    s.Note = QStringLiteral("prima riga\nseconda riga");
    return s;
}

// Tells an update from an insert: the count grows only when a save has added a card.
qint64 Conta(const ArchivioTemporaneo& t) {
    return t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor")).toLongLong();
}
}  // namespace

class TestAnagrafiche : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Ties the card's list of fields to the table's definition. The name is expected first,
    // followed by the schema's fields from the third on, in the same order; a column added on one
    // side only, or moved, fails here.
    void campiNellOrdineDellaTabella() {
        QStringList attesi{QStringLiteral("RagioneSociale")};
        for (const DefinizioneCampo& campo : Schema::TabellaCliFor.campi.subspan(2)) {
            attesi << QLatin1String(campo.nome);
        }
        QStringList campi;
        for (const CampoScheda& campo : CampiScheda()) {
            campi << QLatin1String(campo.nome);
        }
        QCOMPARE(campi, attesi);
    }

    void cercaSenzaRiguardoAlleMaiuscole_data() {
        QTest::addColumn<QString>("cercato");
        QTest::addColumn<bool>("trovata");
        QTest::addColumn<QString>("citta");
        QTest::newRow("stesso testo") << "Rossi Srl" << true << "Milano";
        QTest::newRow("maiuscole") << "ROSSI SRL" << true << "Milano";
        QTest::newRow("minuscole") << "rossi srl" << true << "Milano";
        QTest::newRow("apostrofo") << "D'Amico & C." << true << "Como";
        // The whole text is looked up as a name, quotes included, and matches no card instead of
        // altering the condition of the query.
        QTest::newRow("testo che non è un nome") << "x' OR '1'='1" << false << "";
        // Blanks count: the trailing one is not trimmed before the comparison, so this is a
        // different name.
        QTest::newRow("blank in più") << "Rossi Srl " << false << "";
        QTest::newRow("sconosciuto") << "Verdi" << false << "";
        QTest::newRow("vuoto") << "" << false << "";
    }
    void cercaSenzaRiguardoAlleMaiuscole() {
        QFETCH(QString, cercato);
        QFETCH(bool, trovata);
        QFETCH(QString, citta);
        ArchivioTemporaneo t;
        AggiungiScheda(t, QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        AggiungiScheda(t, QStringLiteral("D'Amico & C."), QStringLiteral("Como"));
        std::optional<SchedaAnagrafica> s;
        // Finding nothing is no error. The call succeeds in every row, and the empty optional
        // alone says that there is no such card.
        QVERIFY(CercaScheda(t.c, cercato, s).ok());
        QCOMPARE(s.has_value(), trovata);
        if (s) {
            QCOMPARE(s->Citta, citta);
        }
    }

    void cercaDaIlPrimoNelCasoMemorizzato() {
        ArchivioTemporaneo t;
        // The two names differ only in case and both match the search; the card added first must
        // win and come back spelled as it was stored, not as it was searched for.
        AggiungiScheda(t, QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        AggiungiScheda(t, QStringLiteral("ROSSI SRL"), QStringLiteral("Torino"));
        std::optional<SchedaAnagrafica> s;
        QVERIFY(CercaScheda(t.c, QStringLiteral("rossi srl"), s).ok());
        QVERIFY(s);
        QCOMPARE(s->RagioneSociale, QStringLiteral("Rossi Srl"));
        QCOMPARE(s->Citta, QStringLiteral("Milano"));
        // The fields never written are null in the archive and read as empty texts.
        QCOMPARE(s->Note, QString());
    }

    void salvaUnaSchedaNuovaConTuttiICampi() {
        ArchivioTemporaneo t;
        // The blanks around the name are part of it. They must be stored as they are, and the
        // search further down has to repeat them to find the card.
        SchedaAnagrafica s = SchedaCompleta(QStringLiteral("  Bianchi Anna "));
        s.Cap = QStringLiteral(" 2010 ");  // as typed, blanks included
        // Starts as the opposite of the expected result, so the check fails if the save never
        // writes it.
        bool aggiunta = false;
        QVERIFY(SalvaScheda(t.c, s, &aggiunta).ok());
        QVERIFY(aggiunta);
        std::optional<SchedaAnagrafica> letta;
        QVERIFY(CercaScheda(t.c, QStringLiteral("  bianchi anna "), letta).ok());
        QVERIFY(letta);
        QCOMPARE(*letta, s);
        // Column by column, so that two swapped fields cannot cancel out through CercaScheda.
        // The names unquoted: a server keeps them in lower case.
        for (const CampoScheda& campo : CampiScheda()) {
            // The table holds this one card only, so reading a single value without a condition is
            // enough.
            QCOMPARE(
                t.Valore(
                     QStringLiteral("SELECT %1 FROM TabellaCliFor").arg(QLatin1String(campo.nome)))
                    .toString(),
                s.*campo.membro);
        }
    }

    void salvaModificaSoloLaPrimaDelloStessoNome() {
        ArchivioTemporaneo t;
        AggiungiScheda(t, QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        AggiungiScheda(t, QStringLiteral("Rossi Srl"), QStringLiteral("Torino"));
        // Matches both stored cards when case is ignored. Only the first is rewritten, and its
        // name takes on the new spelling too.
        SchedaAnagrafica s = SchedaCompleta(QStringLiteral("ROSSI SRL"));
        s.Citta = QStringLiteral("Bergamo");
        bool aggiunta = true;
        QVERIFY(SalvaScheda(t.c, s, &aggiunta).ok());
        QVERIFY(!aggiunta);
        QCOMPARE(Conta(t), 2);
        // Indice follows the order of insertion, so row 0 is the Milano card and row 1 the Torino
        // card that must stay untouched.
        const auto righe = t.Righe(QStringLiteral(
            "SELECT RagioneSociale, Citta, Note FROM TabellaCliFor ORDER BY Indice"));
        QCOMPARE(righe.at(0).at(0).toString(), QStringLiteral("ROSSI SRL"));
        QCOMPARE(righe.at(0).at(1).toString(), QStringLiteral("Bergamo"));
        QCOMPARE(righe.at(0).at(2).toString(), s.Note);
        QCOMPARE(righe.at(1).at(0).toString(), QStringLiteral("Rossi Srl"));
        QCOMPARE(righe.at(1).at(1).toString(), QStringLiteral("Torino"));
    }

    void salvaConUnAltroNomeAggiungeUnaScheda() {
        ArchivioTemporaneo t;
        AggiungiScheda(t, QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        // Because the name is the key, a card saved under a changed name is a new card: the old
        // one remains, and the count goes from 1 to 2.
        SchedaAnagrafica s = SchedaCompleta(QStringLiteral("Rossi Spa"));
        bool aggiunta = false;
        QVERIFY(SalvaScheda(t.c, s, &aggiunta).ok());
        QVERIFY(aggiunta);
        QCOMPARE(Conta(t), 2);
        std::optional<SchedaAnagrafica> vecchia;
        QVERIFY(CercaScheda(t.c, QStringLiteral("Rossi Srl"), vecchia).ok());
        QCOMPARE(vecchia->Citta, QStringLiteral("Milano"));
    }

    void salvaRifiutataNonScriveNulla() {
        ArchivioTemporaneo t;
        AggiungiScheda(t, QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        SchedaAnagrafica s = SchedaCompleta(QStringLiteral("Rossi Srl"));
        // One character over the 250 that a text field accepts.
        s.Email = QString(251, QLatin1Char('a'));
        bool aggiunta = true;
        const ErroreDB e = SalvaScheda(t.c, s, &aggiunta);
        QCOMPARE(e.codice, CodiciErrore::TestoTroppoLungo);
        // A refused save must also reset the flag, which started as true.
        QVERIFY(!aggiunta);
        // Citta itself was valid and would have become "Citta di prova"; that it is still Milano
        // shows that the card is saved whole or not at all.
        QCOMPARE(t.Valore(QStringLiteral("SELECT Citta FROM TabellaCliFor")).toString(),
                 QStringLiteral("Milano"));
    }

    void archivioMancante() {
        // The false argument leaves the archive uncreated, so each call has to report the missing
        // file.
        ArchivioTemporaneo t(false);
        std::optional<SchedaAnagrafica> s;
        QCOMPARE(CercaScheda(t.c, QStringLiteral("Rossi"), s).codice, CodiciErrore::FileNonTrovato);
        QVERIFY(!s);
        QCOMPARE(SalvaScheda(t.c, SchedaCompleta(QStringLiteral("Rossi"))).codice,
                 CodiciErrore::FileNonTrovato);
        // The flag and the list below start with stale values; even when the call fails they must
        // come back as false and empty, so that a caller can't take old data for a result.
        bool cancellata = true;
        QCOMPARE(CancellaScheda(t.c, QStringLiteral("Rossi"), &cancellata).codice,
                 CodiciErrore::FileNonTrovato);
        QVERIFY(!cancellata);
        QStringList nomi{QStringLiteral("vecchio")};
        QCOMPARE(ElencoRagioniSociali(t.c, nomi).codice, CodiciErrore::FileNonTrovato);
        QVERIFY(nomi.isEmpty());
    }

    void cancellaSoloLaPrima_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("cancellata");
        QTest::addColumn<QStringList>("restano");
        // The search text matches the Milano and Torino cards. Milano was added first and goes,
        // which leaves Torino and Como.
        QTest::newRow("due dello stesso nome")
            << "rossi srl" << true << QStringList{"Torino", "Como"};
        QTest::newRow("una sola") << "Verdi" << true << QStringList{"Milano", "Torino"};
        // Deleting a name that isn't there succeeds; only the flag tells that nothing was removed.
        QTest::newRow("nessuna") << "Neri" << false << QStringList{"Milano", "Torino", "Como"};
        QTest::newRow("vuoto") << "" << false << QStringList{"Milano", "Torino", "Como"};
    }
    void cancellaSoloLaPrima() {
        QFETCH(QString, nome);
        QFETCH(bool, cancellata);
        QFETCH(QStringList, restano);
        ArchivioTemporaneo t;
        AggiungiScheda(t, QStringLiteral("Rossi Srl"), QStringLiteral("Milano"));
        AggiungiScheda(t, QStringLiteral("ROSSI SRL"), QStringLiteral("Torino"));
        AggiungiScheda(t, QStringLiteral("Verdi"), QStringLiteral("Como"));
        bool esito = !cancellata;
        QVERIFY(CancellaScheda(t.c, nome, &esito).ok());
        QCOMPARE(esito, cancellata);
        // The cards are told apart by city, since two of the names are equal apart from case.
        QStringList citta;
        for (const auto& r :
             t.Righe(QStringLiteral("SELECT Citta FROM TabellaCliFor ORDER BY Indice"))) {
            citta << r.at(0).toString();
        }
        QCOMPARE(citta, restano);
    }

    void elencoDeiNomi_data() {
        QTest::addColumn<QVariantList>("nomi");
        QTest::addColumn<QStringList>("elenco");
        // Without any card the list is really empty, with no blank entries added.
        QTest::newRow("archivio vuoto") << QVariantList{} << QStringList{};
        // The names come sorted and are followed by empty entries up to seven in all: 3 names and
        // 4 blanks.
        QTest::newRow("tre schede") << QVariantList{"Verdi", "Bianchi", "Rossi"}
                                    << QStringList{"Bianchi", "Rossi", "Verdi", "", "", "", ""};
        QTest::newRow("maiuscole non contano")
            << QVariantList{"gamma", "Beta", "ALFA"}
            << QStringList{"ALFA", "Beta", "gamma", "", "", "", ""};
        // Empty, blank and null names are left out before the filling, so one name is followed by
        // six empty entries.
        QTest::newRow("nomi vuoti esclusi") << QVariantList{"", "  ", QVariant(), "Rossi"}
                                            << QStringList{"Rossi", "", "", "", "", "", ""};
        // Unlike the empty archive, a table that has a card but no usable name gives seven empty
        // entries.
        QTest::newRow("solo la scheda senza nome")
            << QVariantList{""} << QStringList{"", "", "", "", "", "", ""};
        // Names are not merged: two cards called Rossi give two entries.
        QTest::newRow("un nome su due schede")
            << QVariantList{"Rossi", "Bianchi", "Rossi"}
            << QStringList{"Bianchi", "Rossi", "Rossi", "", "", "", ""};
        // Seven names fill the list exactly. With eight, in the next row, nothing is added and
        // nothing is cut off.
        QTest::newRow("sette nomi, nessun vuoto") << QVariantList{"g", "f", "e", "d", "c", "b", "a"}
                                                  << QStringList{"a", "b", "c", "d", "e", "f", "g"};
        QTest::newRow("otto nomi") << QVariantList{"h", "g", "f", "e", "d", "c", "b", "a"}
                                   << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"};
    }
    void elencoDeiNomi() {
        QFETCH(QVariantList, nomi);
        QFETCH(QStringList, elenco);
        ArchivioTemporaneo t;
        for (const QVariant& nome : nomi) {
            AggiungiScheda(t, nome);
        }
        // The list passed in is replaced, not appended to.
        QStringList letti{QStringLiteral("resto di prima")};
        QVERIFY(ElencoRagioniSociali(t.c, letti).ok());
        QCOMPARE(letti, elenco);
    }

    void nomeDaCognomeENome_data() {
        QTest::addColumn<QString>("cognome");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("ragioneSociale");
        QTest::newRow("entrambi") << "Bianchi"
                                  << "Anna"
                                  << "Bianchi Anna";
        QTest::newRow("solo nome") << ""
                                   << "Anna"
                                   << "Anna";
        QTest::newRow("solo cognome") << "Bianchi"
                                      << ""
                                      << "Bianchi";
        QTest::newRow("nessuno") << ""
                                 << ""
                                 << "";
        // A single blank is put between the two parts and neither is trimmed: one trailing, one
        // added and one leading blank make three. When a part is empty, as in the rows above, no
        // blank is added.
        QTest::newRow("come digitati") << "Bianchi "
                                       << " Anna"
                                       << "Bianchi   Anna";
    }
    void nomeDaCognomeENome() {
        QFETCH(QString, cognome);
        QFETCH(QString, nome);
        QFETCH(QString, ragioneSociale);
        QCOMPARE(ComponiRagioneSociale(cognome, nome), ragioneSociale);
    }
};

QTEST_MAIN(TestAnagrafiche)
#include "tst_anagrafiche.moc"
