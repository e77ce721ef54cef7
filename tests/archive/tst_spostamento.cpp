/*
 * Checks SpostaArchivio from end to end by turning an archive into a list of text lines before and
 * after a move and asking for equal lists. Riempi, or a bulk insert in the large case, fills the
 * origin; Contenuto makes the lists and Impronta hashes raw files. Refusals and the full disk are
 * judged both by the returned EsitoSpostamento and by what remains on disk. Cases that need a
 * server depend on ServerDiProva::Attivo(): NuovoDatabase must run before the move that fills the
 * database, and EliminaDatabase drops it by the name that call returned.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlRecord>
#include <QTest>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/Schema.h"
#include "archive/SpostamentoArchivio.h"
#include "archive/Versione.h"
#include "support/ArchivioTemporaneo.h"
#include "support/FileSystemPieno.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"

// Moving a whole archive onto the other engine (or the same one): the destination holds exactly
// the origin's rows, or nothing at all; the origin is only read.
class TestSpostamento : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void copiaOgniTabella_data();
    void copiaOgniTabella();
    void rifiuti();
    void discoPienoNonLasciaNulla();
    void andataERitornoCentomila();
};

namespace {
// Every row of every table, each value as text (bytes in hex), in key order.
QStringList Contenuto(const QString& percorso) {
    // An EccezioneDB ends the dump with a warning and returns the rows gathered so far, perhaps
    // none. The size check in copiaOgniTabella rules out such an empty list as the reference.
    QStringList righe;
    try {
        Archivio a(percorso);
        for (const DefinizioneTabella* t : Schema::Tabelle()) {
            QStringList campi;
            for (const DefinizioneCampo& c : t->campi) {
                campi << QLatin1String(c.nome);
            }
            // Without ORDER BY no engine promises a row order, so equal archives could give
            // different lists. Columns are named in schema order, which lets the loop below use
            // the same index for the query value and for t->campi.
            QSqlQuery q = a.Esegui(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                    .arg(campi.join(QStringLiteral(", ")), Schema::Nome(*t), campi.front()));
            while (q.next()) {
                // The table name leads the line, so a row copied into the wrong table shows as a
                // difference.
                QStringList valori{Schema::Nome(*t)};
                for (int i = 0; i < campi.size(); ++i) {
                    const QVariant v = q.value(i);
                    // Null is tested before the type because toString() on a Null gives an empty
                    // text, and a Null turned into "" by the copy would go unseen.
                    if (v.isNull()) {
                        valori << QStringLiteral("<null>");
                    } else if (t->campi[static_cast<size_t>(i)].tipo == TipoCampo::Binario) {
                        valori << QString::fromLatin1(v.toByteArray().toHex());
                    } else if (t->campi[static_cast<size_t>(i)].tipo == TipoCampo::Doppio) {
                        // Seventeen significant digits tell any two different doubles apart: 0.1
                        // is written as 0.10000000000000001, and a copy off by the last bit gives
                        // another text.
                        valori << QString::number(v.toDouble(), 'g', 17);
                    } else {
                        valori << v.toString();
                    }
                }
                righe << valori.join(QLatin1Char('|'));
            }
        }
    } catch (const EccezioneDB& e) {
        qWarning("%s", qPrintable(e.errore.descrizione));
    }
    return righe;
}

// Reads the whole file and hashes it with SHA-256. The result is 32 bytes long whatever the
// content, so an empty array is free to mean that no hash was taken.
QByteArray Impronta(const QString& file) {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// An archive with something in every kind of field: amounts that are not exact in binary, a
// Null, texts with accents and quotes, a picture.
void Riempi(ArchivioTemporaneo& a) {
    a.AggiungiMovimento(QStringLiteral("2024-01-31"), QStringLiteral("Caffè 'al banco'"),
                        QStringLiteral("Rossi"), 0.1, 0, QStringLiteral("Da pagare"));
    a.AggiungiMovimento(QStringLiteral("2024-02-29"), QStringLiteral("Fattura 7"),
                        QStringLiteral("ROSSI"), 0, 1245.8, QString(), 1);
    a.AggiungiMovimento(QStringLiteral("2025-12-01"), QString(), QString(), 1e-3, 9999999.99);
    a.Esegui(QStringLiteral("UPDATE TabellaMovimenti SET Stato = NULL WHERE Descrizione = ''"));
    a.Esegui(QStringLiteral("INSERT INTO TabellaCliFor (RagioneSociale, Note) VALUES (?, ?)"),
             {QStringLiteral("Verdi & C."), QStringLiteral("riga uno\nriga due")});
    // The length is given because the bytes contain a zero. Taken as a C string the picture would
    // end there, with eight bytes instead of eleven.
    a.Esegui(QStringLiteral("INSERT INTO Configurazioni (RagSociale, Logo) VALUES (?, ?)"),
             {QStringLiteral("Ditta"), QByteArray("\x89PNG\r\n\x1a\n\0\1\2", 11)});
    a.Esegui(QStringLiteral("INSERT INTO Variabili (NomeVar, ValoreStringa) VALUES (?, ?)"),
             {QStringLiteral("GiorniPreavviso"), QStringLiteral("9")});
    // A gap in the keys, which the copy keeps.
    a.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti WHERE Descrizione = 'Fattura 7'"));
    // The deleted row was the second of three movements, so a copy that numbered rows afresh would
    // shift the keys after it and the dumps would differ.
    a.AggiungiMovimento(QStringLiteral("2026-06-15"), QStringLiteral("Dopo il buco"),
                        QStringLiteral("Verdi & C."), 50, 0);
}
}  // namespace

void TestSpostamento::copiaOgniTabella_data() {
    QTest::addColumn<bool>("suServer");
    QTest::newRow("in un nuovo file") << false;
    // Without a test server the table has just the file row, and the server case is not run at
    // all.
    if (ServerDiProva::Attivo()) {
        QTest::newRow("in un database vuoto del server") << true;
    }
}

// Moves a filled archive, compares the contents, then uses the copy as a working archive. The
// insert comes last because it changes the copy.
void TestSpostamento::copiaOgniTabella() {
    QFETCH(bool, suServer);
    ArchivioTemporaneo origine;
    Riempi(origine);
    const QStringList prima = Contenuto(origine.Percorso());
    // Riempi leaves at least six rows: three movements and one each in TabellaCliFor,
    // Configurazioni and Variabili. Fewer would mean that the dump or the filling failed, and the
    // later comparison would prove little.
    QVERIFY(prima.size() > 5);
    // With the server active the hash stays empty, which further down means that there is nothing
    // to compare.
    const QByteArray improntaOrigine =
        ServerDiProva::Attivo() ? QByteArray() : Impronta(origine.Percorso());

    const QDir dir(origine.Cartella());
    QString destinazione = dir.filePath(QStringLiteral("Copia.mdb"));
    QString database;
    if (suServer) {
        destinazione = dir.filePath(QStringLiteral("Copia.pgarchivio"));
        database = ServerDiProva::NuovoDatabase(destinazione);
    }
    const EsitoSpostamento esito = SpostaArchivio(origine.c, origine.Percorso(), destinazione);
    QVERIFY2(esito.ok(), qPrintable(esito.Messaggio()));
    QCOMPARE(Contenuto(destinazione), prima);
    if (!improntaOrigine.isEmpty()) {
        // Stricter than comparing rows: a single byte changed in the origin file, even with all
        // its rows intact, fails here.
        QCOMPARE(Impronta(origine.Percorso()), improntaOrigine);
    }
    // Nothing is left beside the new file: no work file, no journal.
    QStringList attesi{QFileInfo(origine.Percorso()).fileName(), QStringLiteral("Copia.mdb")};
    if (suServer) {
        attesi = QStringList{QFileInfo(origine.Percorso()).fileName(),
                             QStringLiteral("Copia.pgarchivio")};
    }
    // entryList returns names in sorted order, so the expected names are sorted too. QDir::Hidden
    // makes leftover dot files count.
    attesi.sort();
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden, QDir::Name), attesi);

    // The copy is a whole archive: new keys follow the highest copied, and it opens as one.
    ArchivioTemporaneo copia(false);
    // Pointing the context at the destination makes the version check and the insert below work on
    // the copy.
    copia.c.PercorsoArchivio = destinazione;
    QCOMPARE(ControllaVersione(copia.c, copia.c.VersioneProgramma, {}), EsitoVersione::Invariato);
    const qint64 nuovo = copia.AggiungiMovimento(QStringLiteral("2027-01-04"),
                                                 QStringLiteral("Nuovo"), QString(), 1, 0);
    // The maximum is read from the origin because the copy already contains the new row: its own
    // maximum would be at least nuovo, and the check below could not pass.
    const qint64 massimo = Archivio(origine.Percorso())
                               .Valore(QStringLiteral("SELECT max(Indice) FROM TabellaMovimenti"))
                               .toLongLong();
    QVERIFY2(nuovo > massimo, qPrintable(QStringLiteral("%1 <= %2").arg(nuovo).arg(massimo)));
    if (!database.isEmpty()) {
        ServerDiProva::EliminaDatabase(database);
    }
}

// Each destination or origin here must be refused, and where something existed before, it is
// compared afterwards to show that the refusal came before any write.
void TestSpostamento::rifiuti() {
    ArchivioTemporaneo origine;
    Riempi(origine);
    const QDir dir(origine.Cartella());

    // A file already there is never replaced.
    const QString esistente = dir.filePath(QStringLiteral("Esistente.mdb"));
    // The content is not an archive, so the refusal has to rest on the file being there and not on
    // what it holds.
    QVERIFY(ScriviFile(esistente, "non toccare"));
    EsitoSpostamento esito = SpostaArchivio(origine.c, origine.Percorso(), esistente);
    QVERIFY(!esito.ok());
    QVERIFY2(esito.Messaggio().contains(QStringLiteral("Esiste già")),
             qPrintable(esito.Messaggio()));
    QCOMPARE(Impronta(esistente),
             QCryptographicHash::hash("non toccare", QCryptographicHash::Sha256));

    // The origin given as its own destination.
    esito = SpostaArchivio(origine.c, origine.Percorso(), origine.Percorso());
    QVERIFY(!esito.ok());

    // Into an archive that holds tables already: refused, and left as it was.
    ArchivioTemporaneo piena;
    piena.AggiungiMovimento(QStringLiteral("2020-01-01"), QStringLiteral("Mia"), QString(), 1, 0);
    const QStringList primaPiena = Contenuto(piena.Percorso());
    if (ServerDiProva::Attivo()) {
        esito = SpostaArchivio(origine.c, origine.Percorso(), piena.Percorso());
        QVERIFY(!esito.ok());
        // The longer text is required here, which tells this refusal from the one for a plain
        // existing file, where "Esiste già" is enough.
        QVERIFY2(esito.Messaggio().contains(QStringLiteral("Esiste già un archivio")),
                 qPrintable(esito.Messaggio()));
        QCOMPARE(Contenuto(piena.Percorso()), primaPiena);
    }

    // An origin that is not there.
    esito = SpostaArchivio(origine.c, dir.filePath(QStringLiteral("Manca.mdb")),
                           dir.filePath(QStringLiteral("Nuovo.mdb")));
    QVERIFY(!esito.ok());
    // The code is compared, not just the failure, so that a missing origin is told apart from
    // other errors.
    QCOMPARE(esito.errore.codice, CodiciErrore::FileNonTrovato);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Nuovo.mdb"))));
}

void TestSpostamento::discoPienoNonLasciaNulla() {
    ArchivioTemporaneo origine;
    Riempi(origine);
    // The notes alone come to 2000 x 400 = 800,000 characters. The archive has to outgrow the
    // small file system made below; with far fewer rows the move could succeed.
    for (int i = 0; i < 2000; ++i) {
        origine.Esegui(QStringLiteral("INSERT INTO TabellaCliFor (RagioneSociale, Note) VALUES "
                                      "(?, ?)"),
                       {QStringLiteral("Scheda %1").arg(i), QString(400, QLatin1Char('n'))});
    }
    FileSystemPieno fs(256);
    RICHIEDI_FILE_SYSTEM_PIENO(fs);
    const QString destinazione = fs.Percorso(QStringLiteral("Copia.mdb"));
    const EsitoSpostamento esito = SpostaArchivio(origine.c, origine.Percorso(), destinazione);
    QVERIFY(!esito.ok());
    // ok() is false for other failures too, so the text must also name the full disk.
    QVERIFY2(esito.Messaggio().contains(QStringLiteral("pieno")), qPrintable(esito.Messaggio()));
    // Neither the archive nor its work file is left on the full disk.
    QCOMPARE(QDir(fs.Cartella()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Moves 100,000 rows from file to server and back to a new file, then compares the first file with
// the last. A value altered on either leg shows up, even if each move reports success.
void TestSpostamento::andataERitornoCentomila() {
    if (!ServerDiProva::Attivo()) {
        QSKIP("va e torna da un server: solo con il server di prova");
    }
    // The origin is a file, whatever this run's engine.
    QTemporaryDir dir;
    Contesto c;
    c.PercorsoArchivio = QDir(dir.path()).filePath(QStringLiteral("Grande.mdb"));
    // An empty function, so a call to Termina does nothing during the test.
    c.Termina = [](int) {};
    QVERIFY(CreaDB(c, {}, false).errore.ok());
    {
        // The inner block closes the archive before it is dumped and moved. The query is declared
        // after the archive and so is destroyed before it.
        Archivio a(c.PercorsoArchivio);
        // One transaction covers all the inserts, since committing each of them separately would
        // be far slower. The rows count only once Conferma has run.
        a.Inizia(true);
        QSqlQuery q = a.Prepara(QStringLiteral(
            "INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, CliFor, Pagamento, Incasso, "
            "Chiuso) VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 1; i <= 100000; ++i) {
            // Dates cycle through 2000 days, from 2020-01-01 to 2025-06-22, so many rows share a
            // date.
            q.bindValue(0, QDate(2020, 1, 1).addDays(i % 2000).toString(Qt::ISODate));
            q.bindValue(1, QStringLiteral("Movimento %1").arg(i));
            q.bindValue(2, QStringLiteral("Cliente %1").arg(i % 97));
            // Exactly one of the two amounts is non-zero: i = 3 gives a payment of 0.03 + 0.07, i
            // = 4 an income of 0.04 + 0.01. The sums are not rounded, so the copy must keep full
            // double precision.
            q.bindValue(3, i % 3 == 0 ? (i % 1000) / 100.0 + 0.07 : 0.0);
            q.bindValue(4, i % 3 != 0 ? (i % 5000) / 100.0 + 0.01 : 0.0);
            q.bindValue(5, i % 2);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        a.Conferma();
    }
    const QStringList prima = Contenuto(c.PercorsoArchivio);
    const QString server = QDir(dir.path()).filePath(QStringLiteral("Server.pgarchivio"));
    const QString database = ServerDiProva::NuovoDatabase(server);
    EsitoSpostamento esito = SpostaArchivio(c, c.PercorsoArchivio, server);
    QVERIFY2(esito.ok(), qPrintable(esito.Messaggio()));
    const QString ritorno = QDir(dir.path()).filePath(QStringLiteral("Ritorno.mdb"));
    // The origin is the server archive passed as argument, while c.PercorsoArchivio still names
    // the first file.
    esito = SpostaArchivio(c, server, ritorno);
    QVERIFY2(esito.ok(), qPrintable(esito.Messaggio()));
    // The database is dropped before the returned file is read, so that file has to stand on its
    // own.
    ServerDiProva::EliminaDatabase(database);
    const QStringList dopo = Contenuto(ritorno);
    QCOMPARE(dopo.size(), prima.size());
    QCOMPARE(dopo, prima);
}

QTEST_GUILESS_MAIN(TestSpostamento)
#include "tst_spostamento.moc"
