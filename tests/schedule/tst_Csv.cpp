/*
 * Checks that movements survive the trip through a CSV file, and that bad files are refused with a
 * message saying where the trouble is. Popola fills a temporary archive with a fixed set of
 * movements, Tutti reads them back sorted by due date, and the tests pass the rows to the exporter
 * or feed files to the importer. Reading and saving are separate steps: the reader returns its
 * rows with an error on each bad one, and nothing reaches an archive until they are saved. The
 * same paths are also run through the command line, on a full disk and with LibreOffice.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "core/Csv.h"
#include "schedule/Griglia.h"
#include "schedule/MovimentiCsv.h"
#include "support/ArchivioTemporaneo.h"
#include "support/FileSystemPieno.h"
#include "support/Strumenti.h"

namespace {
using Voce = VoceMovimento;

// What an accountant's file must carry whole: accents, quotes, semicolons, texts a spreadsheet
// would compute, large, negative and tiny amounts, closed movements.
const Voce Movimenti_[] = {
    {"2024-03-05", "Caffè \"speciale\"; macinato", "Torrefazione D'Angelo", "FT 12/A", "Bonifico",
     "Insoluto", 1234567.89, 0, 0},
    {"2024-02-29", "=SOMMA(A1:A9)", "+39 Telefonia", "-5%", "@cassa", "Saldato", 0, 0.01, 1},
    {"2023-12-31", "Nota di credito", "Società Élite", "", "", "", -250, 0, 0},
    {"2025-01-01", "", "", "", "", "", 0, 0, 0},
    {"2024-07-15", "Rata 1/3", "Bianchi & C.", "  spazi  ", "RiBa", "In attesa", 99.99, 100, 0},
};

// Writes the whole set, whose due dates all differ and are not in order, so sorting by date gives
// one definite sequence.
void Popola(const ArchivioTemporaneo& arch) {
    arch.AggiungiMovimenti(Movimenti_);
}

RigheMovimenti Tutti(ArchivioTemporaneo& arch) {
    Filtro f;
    // Includes the closed movements. One of the set is closed and would otherwise be missing from
    // the export and from the counts.
    f.ApertiEChiusi = true;
    f.colonnaOrdine = Filtro::Colonna::DataScadenza;
    RigheMovimenti righe;
    if (!CaricaMovimenti(arch.c, f, righe).ok()) {
        // A failed read gives a warning and not a test failure, since this is a plain function;
        // the rows that are missing then make the caller's comparisons fail.
        qWarning("lettura non riuscita");
    }
    return righe;
}

// The file name is fixed, so a second call with the same directory replaces the first file. The
// QFile is closed when the function ends, before the caller can read the path. The directory must
// outlive its use, because QTemporaryDir deletes its content.
QString ScriviFile(const QTemporaryDir& dir, const QByteArray& dati) {
    const QString percorso = dir.filePath(QStringLiteral("movimenti.csv"));
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("file non scritto");
    }
    f.write(dati);
    return percorso;
}

// The nine columns in the order of export, with the line end included, so that a data row can be
// added straight after it.
const QByteArray Intestazione = QByteArrayLiteral(
    "Data Scad.;Descrizione;Cliente/Fornitore;Riferimento;Mod. Pagamento;Pagamento;Incasso;Stato;"
    "Chiuso\r\n");
}  // namespace

class TestCsv : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void formatoDelFile() {
        ArchivioTemporaneo arch;
        Popola(arch);
        const QByteArray dati = TestoCsv(Tutti(arch));
        // The byte order mark comes before the header; spreadsheets use it to recognise UTF-8,
        // without which accents may be misread.
        QVERIFY(dati.startsWith(csv::Bom + Intestazione));
        const QStringList righe =
            QString::fromUtf8(dati.mid(csv::Bom.size())).split(QStringLiteral("\r\n"));
        // One header, five movements and the empty piece after the last line end: 2 + 5 = 7. An
        // exact count also catches a stray blank line.
        QCOMPARE(righe.size(), 2 + int(std::size(Movimenti_)));
        QCOMPARE(righe.last(), QString());
        // Sorted by due date: the credit note first.
        QCOMPARE(righe.at(1),
                 QStringLiteral("31/12/2023;Nota di credito;Società Élite;;;-250,00;;;No"));
        // Every text a spreadsheet would compute begins with an apostrophe.
        QCOMPARE(righe.at(2),
                 QStringLiteral(
                     "29/02/2024;'=SOMMA(A1:A9);'+39 Telefonia;'-5%;'@cassa;;0,01;Saldato;Sì"));
        // Quotes doubled inside quotes, a semicolon kept inside its field; no thousands points.
        QCOMPARE(righe.at(3),
                 QStringLiteral("05/03/2024;\"Caffè \"\"speciale\"\"; macinato\";Torrefazione "
                                "D'Angelo;FT 12/A;Bonifico;1234567,89;;Insoluto;No"));
    }

    void andataERitorno_data() {
        QTest::addColumn<bool>("altroOrdine");
        QTest::newRow("colonne come esportate") << false;
        QTest::newRow("colonne in altro ordine") << true;
    }
    // Exported, then imported into an empty archive: the same movements, amounts to the cent.
    void andataERitorno() {
        QFETCH(bool, altroOrdine);
        ArchivioTemporaneo origine;
        Popola(origine);
        const RigheMovimenti esportate = Tutti(origine);
        QByteArray dati = TestoCsv(esportate);
        if (altroOrdine) {
            // The columns turned round, the header's words in other letter case.
            csv::Lettore lettore(dati);
            // The exported text is read back record by record and written again with its fields
            // reversed. Header and data are turned the same way, so each value stays under its
            // column's name, and the import has to go by names and not by positions.
            QStringList campi;
            int linea = 0;
            QString errore;
            dati = csv::Bom;
            bool prima = true;
            while (lettore.Prossimo(campi, linea, errore)) {
                // A blank line is read as a record with one empty field; it is left out so as not
                // to become a row.
                if (campi.size() == 1 && campi.front().isEmpty()) {
                    continue;
                }
                if (prima) {
                    // Done before the reversal, while the date column is still first: "DATA SCAD."
                    // then ends up last, and the import must still recognise it.
                    campi.front() = campi.front().toUpper();
                    prima = false;
                }
                std::reverse(campi.begin(), campi.end());
                dati += csv::Record(campi);
            }
        }
        QTemporaryDir dir;
        const ImportazioneCsv imp = LeggiFileCsv(ScriviFile(dir, dati));
        // Errors come on two levels: this one concerns the file as a whole, while each row carries
        // its own, checked in the loop below.
        QVERIFY2(imp.errore.isEmpty(), qPrintable(imp.errore));
        for (const RigaCsv& r : imp.righe) {
            QVERIFY2(r.ok(), qPrintable(DescriviErrore(r)));
        }
        QCOMPARE(imp.Valide(), qsizetype(std::size(Movimenti_)));

        ArchivioTemporaneo destinazione;
        QList<qint64> chiavi;
        QVERIFY(SalvaImportazioneCsv(destinazione.c, imp, &chiavi).ok());
        QCOMPARE(chiavi.size(), qsizetype(std::size(Movimenti_)));
        const RigheMovimenti importate = Tutti(destinazione);
        QCOMPARE(importate.size(), esportate.size());
        for (qsizetype i = 0; i < esportate.size(); ++i) {
            const RigaMovimento a = esportate.Riga(i);
            const RigaMovimento b = importate.Riga(i);
            QCOMPARE(b.DataScadenza, a.DataScadenza);
            // Equal texts also mean that the apostrophe put before "=SOMMA(A1:A9)" on export has
            // been taken off again on import.
            QCOMPARE(b.Descrizione, a.Descrizione);
            QCOMPARE(b.CliFor, a.CliFor);
            QCOMPARE(b.Riferimento, a.Riferimento);
            QCOMPARE(b.ModalitaPagamento, a.ModalitaPagamento);
            QCOMPARE(b.Stato, a.Stato);
            QCOMPARE(b.Chiuso, a.Chiuso);
            // Amounts are compared as whole cents, 1234567.89 as 123456789, so a tiny difference
            // in the floating point value does not count.
            QCOMPARE(qRound64(importate.Pagamento(i) * 100),
                     qRound64(esportate.Pagamento(i) * 100));
            QCOMPARE(qRound64(importate.Incasso(i) * 100), qRound64(esportate.Incasso(i) * 100));
        }
        // Their customers and suppliers have a registry card, as after a save in the entry row.
        QCOMPARE(destinazione
                     .Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor WHERE "
                                            "RagioneSociale = 'Società Élite'"))
                     .toInt(),
                 1);
    }

    void righeOstili_data() {
        QTest::addColumn<QByteArray>("riga");
        QTest::addColumn<QString>("errore");
        // The export puts an apostrophe before such texts; one arriving without it is refused
        // rather than imported.
        QTest::newRow("formula =") << QByteArray("01/03/2024;=HYPERLINK(\"http://x\");;;;;10;;No")
                                   << QStringLiteral("formula");
        QTest::newRow("formula +")
            << QByteArray("01/03/2024;x;+SUM(1);;;;10;;No") << QStringLiteral("formula");
        QTest::newRow("formula @")
            << QByteArray("01/03/2024;x;;;@SUM(A1);;10;;No") << QStringLiteral("formula");
        // The tab before the equals sign must not hide the formula.
        QTest::newRow("formula dopo tabulazione") << QByteArray("01/03/2024;\t=1+1;;;;;10;;No")
                                                  << QStringLiteral("Descrizione: contiene");
        QTest::newRow("campi in meno")
            << QByteArray("01/03/2024;x;y") << QStringLiteral("3 campi invece di 9");
        QTest::newRow("campi in più") << QByteArray("01/03/2024;x;;;;;10;;No;extra")
                                      << QStringLiteral("10 campi invece di 9");
        QTest::newRow("data inesistente") << QByteArray("31/02/2024;x;;;;;10;;No")
                                          << QStringLiteral("data di scadenza non valida");
        QTest::newRow("data mancante")
            << QByteArray(";x;;;;;10;;No") << QStringLiteral("manca la data di scadenza");
        QTest::newRow("importo con lettere") << QByteArray("01/03/2024;x;;;;dieci;;;No")
                                             << QStringLiteral("Pagamento: importo non valido");
        QTest::newRow("due virgole") << QByteArray("01/03/2024;x;;;;;1,2,3;;No")
                                     << QStringLiteral("Incasso: importo non valido");
        QTest::newRow("importo enorme") << QByteArray("01/03/2024;x;;;;;99999999999999999;;No")
                                        << QStringLiteral("Incasso: importo non valido");
        QTest::newRow("chiuso sconosciuto")
            << QByteArray("01/03/2024;x;;;;;10;;forse") << QStringLiteral("Chiuso");
        QTest::newRow("testo troppo lungo")
            << (QByteArray("01/03/2024;") + QByteArray(251, 'a') + ";;;;;10;;No")
            << QStringLiteral("al massimo 250 caratteri");
        // The line break is inside quotes, so the row takes up two lines of the file. It has to be
        // reported at the line where it begins, and the row after it must still be read correctly.
        QTest::newRow("a capo in un testo")
            << QByteArray("01/03/2024;\"due\nrighe\";;;;;10;;No") << QStringLiteral("a capo");
        QTest::newRow("riga enorme")
            << (QByteArray("01/03/2024;") + QByteArray(200000, 'x') + ";;;;;10;;No")
            << QStringLiteral("riga troppo lunga");
        // The byte e8 is an accented e in Latin-1, but followed by a semicolon it is not valid
        // UTF-8.
        QTest::newRow("non UTF-8")
            << QByteArray("01/03/2024;caff\xe8;;;;;10;;No") << QStringLiteral("UTF-8");
    }
    // A bad row is named by its line; the good rows around it stay good, and the command line
    // saves nothing unless told to save the good ones.
    void righeOstili() {
        QFETCH(QByteArray, riga);
        QFETCH(QString, errore);
        const QByteArray dati = csv::Bom + Intestazione + "02/03/2024;buona;;;;;1;;No\r\n" + riga +
                                "\r\n03/03/2024;anche buona;;;;;2;;No\r\n";
        QTemporaryDir dir;
        const QString file = ScriviFile(dir, dati);
        const ImportazioneCsv imp = LeggiFileCsv(file);
        QVERIFY2(imp.errore.isEmpty(), qPrintable(imp.errore));
        QCOMPARE(imp.righe.size(), 3);
        QCOMPARE(imp.Valide(), 2);
        const RigaCsv& cattiva = imp.righe.at(1);
        QCOMPARE(cattiva.linea, 3);
        QVERIFY2(cattiva.errore.contains(errore), qPrintable(cattiva.errore));
        QVERIFY(DescriviErrore(cattiva).startsWith(QStringLiteral("riga 3: ")));
        QCOMPARE(imp.righe.at(2).ok(), true);

        ArchivioTemporaneo arch;
        // Without the option, one bad row stops the whole import: the exit code is 1, the message
        // goes to the error output and the table stays empty.
        EsitoCli e = EseguiCli({QStringLiteral("importa-csv"), arch.Percorso(), file});
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.err.contains(QStringLiteral("riga 3: ")), qPrintable(e.err));
        QCOMPARE(arch.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 0);
        // Runs on the same archive, so the final count of 2 also confirms that the first run left
        // nothing behind.
        e = EseguiCli({QStringLiteral("importa-csv"), arch.Percorso(), file,
                       QStringLiteral("--salva-valide")});
        QCOMPARE(e.codice, 0);
        QCOMPARE(e.out.trimmed(), QStringLiteral("Movimenti importati: 2"));
        QCOMPARE(arch.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 2);
    }

    void fileNonImportabili_data() {
        QTest::addColumn<QByteArray>("dati");
        QTest::addColumn<QString>("errore");
        QTest::newRow("vuoto") << QByteArray() << QStringLiteral("vuoto");
        QTest::newRow("colonna sconosciuta") << QByteArray("Data Scad.;Importo\r\n01/01/2024;3\r\n")
                                             << QStringLiteral("colonna sconosciuta \"Importo\"");
        QTest::newRow("senza data") << QByteArray("Descrizione;Pagamento\r\nx;3\r\n")
                                    << QStringLiteral("manca la colonna \"Data Scad.\"");
        // "Stato" and "stato" are the same column, since header names are matched without regard
        // to letter case.
        QTest::newRow("colonna doppia")
            << QByteArray("Data Scad.;Stato;stato\r\n") << QStringLiteral("compare due volte");
    }
    void fileNonImportabili() {
        QFETCH(QByteArray, dati);
        QFETCH(QString, errore);
        // Here the error belongs to the file and not to a row: with a wrong header no value could
        // be given to its column. The bytes are parsed directly, without a file.
        const ImportazioneCsv imp = LeggiCsv(dati);
        QVERIFY2(imp.errore.contains(errore), qPrintable(imp.errore));
    }

    // The command line writes the day's file where it is told, with the search applied.
    void esportaDallaRigaDiComando() {
        ArchivioTemporaneo arch;
        Popola(arch);
        QTemporaryDir dir;
        const EsitoCli e = EseguiCli({QStringLiteral("esporta"), arch.Percorso(), dir.path(),
                                      QStringLiteral("--csv"), QStringLiteral("--cerca"),
                                      QStringLiteral("caffe")});
        QCOMPARE(e.codice, 0);
        const QString file = dir.filePath(NomeFileCsv(QDate::currentDate()));
        QCOMPARE(QDir::fromNativeSeparators(e.out.trimmed()), QDir(file).absolutePath());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray dati = f.readAll();
        // Two line ends: the header and the single movement found.
        QCOMPARE(dati.count("\r\n"), 2);
        QVERIFY(dati.contains("1234567,89"));
    }

    // A file that cannot be written leaves the one already there as it was, and says so.
    void scritturaFallita() {
        FileSystemPieno fs(256);
        RICHIEDI_FILE_SYSTEM_PIENO(fs);
        ArchivioTemporaneo arch;
        Popola(arch);
        const QString file = fs.Percorso(QStringLiteral("movimenti.csv"));
        QVERIFY(ScriviCsv(file, Tutti(arch)).ok());
        QFile prima(file);
        QVERIFY(prima.open(QIODevice::ReadOnly));
        const QByteArray vecchio = prima.readAll();
        // Closed before the next write, so that a handle still open on the file cannot be what
        // makes that write fail.
        prima.close();
        // Rows enough to need more than the space left.
        RigheMovimenti molte;
        // The date and the description alone take at least 31 bytes, so 20000 rows exceed 620,000
        // bytes. They are built in memory and never enter the archive.
        for (int i = 0; i < 20000; ++i) {
            RigaMovimento r;
            r.DataScadenza = QStringLiteral("01/01/2024");
            r.Descrizione = QStringLiteral("Riga di riempimento %1").arg(i);
            molte.Aggiungi(r);
        }
        fs.Riempi(4096);
        const EsitoCsv esito = ScriviCsv(file, molte);
        QVERIFY(!esito.ok());
        QVERIFY(esito.errore.startsWith(QStringLiteral("ESPORTAZIONE NON RIUSCITA")));
        QFile dopo(file);
        QVERIFY(dopo.open(QIODevice::ReadOnly));
        // The old content has to be there byte for byte, neither cut short nor mixed with new
        // rows.
        QCOMPARE(dopo.readAll(), vecchio);
    }

    // Opened by a real spreadsheet program where one is installed: it reads the amounts as
    // numbers and the dates as dates, and hands the same table back.
    void apertoDaLibreOffice() {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) {
            QSKIP("LibreOffice (soffice) non installato: cercato nel PATH");
        }
        ArchivioTemporaneo arch;
        Popola(arch);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("movimenti.csv"));
        QVERIFY(ScriviCsv(file, Tutti(arch)).ok());
        // The converted file has the same name as the source, so it goes into a directory of its
        // own; otherwise the test could read back its own export.
        QDir().mkpath(dir.filePath(QStringLiteral("fuori")));
        QProcess p;
        p.setWorkingDirectory(dir.path());
        // The profile lies in the temporary directory, which keeps the user's settings out of the
        // result and untouched. Reading and writing use the same format options, so the table
        // should come back in the form it was given.
        p.start(soffice,
                {QStringLiteral("-env:UserInstallation=file://") +
                     dir.filePath(QStringLiteral("profilo")),
                 QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:59,34,76,1,,1040"),
                 QStringLiteral("--convert-to"),
                 QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,1040"),
                 QStringLiteral("--outdir"), dir.filePath(QStringLiteral("fuori")), file});
        // Waits up to two minutes, because the first start has to create the profile. A conversion
        // that ends without a result is caught by opening the file below.
        QVERIFY(p.waitForFinished(120000));
        QFile letto(dir.filePath(QStringLiteral("fuori/movimenti.csv")));
        QVERIFY(letto.open(QIODevice::ReadOnly));
        const QString testo = QString::fromUtf8(letto.readAll());
        QVERIFY2(testo.contains(QStringLiteral("Torrefazione D'Angelo")), qPrintable(testo));
        // The formula has to come back as written: had the program computed it, its result would
        // be here instead.
        QVERIFY2(testo.contains(QStringLiteral("=SOMMA(A1:A9)")), qPrintable(testo));
        QVERIFY(testo.contains(QStringLiteral("1234567,89")));
    }
};

// These tests open no window, so an application object without a graphical interface is enough and
// they can run where there is no display.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_Csv.moc"
