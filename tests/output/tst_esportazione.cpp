/*
 * Exports movements to xlsx workbooks in temporary folders and reads the results back to check
 * what a spreadsheet program would find there. Test rows start as RigaMovimento or CelleMovimento,
 * are packed into RigheMovimenti, pass through EsportaMovimenti with a template, a folder and a
 * fixed date, and come back through LeggiFoglio or, for raw XML, PartiZip. Sheet row 1 belongs to
 * the titles, so movement n is expected in row n + 1 unless the template holds that row. Several
 * failure tests put something under the day's name first, then check that it survived and that no
 * other file appeared. The tests share just constants and the template path, which none of them
 * changes, so they can run in any order.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "output/EsportazioneExcel.h"
#include "support/CartellaDiLavoro.h"
#include "support/FileSystemPieno.h"
#include "support/Radice.h"
#include "support/Strumenti.h"

namespace {

// The export names its file after the date it is given, so a fixed date makes the name
// predictable. NomeFile must be kept in step with it: 17 December 2026 gives 17.12.2026.xlsx.
const QDate Oggi(2026, 12, 17);
const QString NomeFile = QStringLiteral("17.12.2026.xlsx");

// The order of the optional arguments matters: payment comes before receipt, and both are amounts
// written the Italian way, such as "1.234,56". An empty one means no amount. Reference and payment
// method are fixed, so tests can expect "FT 1/2024" in column D and "Bonifico" in column E.
RigaMovimento Riga(const QString& data, const QString& descrizione, const QString& pagamento = {},
                   const QString& incasso = {}, const QString& clifor = {},
                   const QString& stato = {}) {
    RigaMovimento r;
    r.DataScadenza = data;
    r.Descrizione = descrizione;
    r.CliFor = clifor;
    r.Riferimento = QStringLiteral("FT 1/2024");
    r.ModalitaPagamento = QStringLiteral("Bonifico");
    r.Pagamento = pagamento;
    r.Incasso = incasso;
    r.Stato = stato;
    return r;
}

// Hidden files are listed too, so a temporary file left behind under a dotted name would make the
// comparisons fail. Folders are not listed, which cartellaMancanteOFileOccupato() relies on when
// it expects an empty list beside a folder.
QStringList Elenco(const QString& cartella) {
    return QDir(cartella).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The template's sheet with `righe` (XML rows) added after the title row.
QByteArray FoglioConRighe(const QByteArray& righe) {
    QByteArray foglio = PartiZip(QStringLiteral(TARVENNA_MODELLO_XLS))
                            .value(QStringLiteral("xl/worksheets/sheet1.xml"));
    // The match is on exact bytes, newline included. If the template's sheet stopped ending its
    // title row this way, replace() would change nothing and the sheet would come back without the
    // added rows.
    foglio.replace("</row>\n</sheetData>", "</row>" + righe + "</sheetData>");
    return foglio;
}

namespace {
// The grid's rows as the tests write them, held as the grid holds them.
RigheMovimenti Compatte(const std::vector<RigaMovimento>& righe) {
    RigheMovimenti r;
    for (const RigaMovimento& riga : righe) {
        r.Aggiungi(riga);
    }
    return r;
}
}  // namespace

// A python with openpyxl, or empty.
QString PythonConOpenpyxl() {
    // The python found in PATH is tried first and this fixed path is the fallback, so an openpyxl
    // installed in just one of the two is still found.
    QStringList candidati{QStringLiteral("/usr/bin/python3")};
    const QString inPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!inPath.isEmpty()) {
        candidati.prepend(inPath);
    }
    for (const QString& p : candidati) {
        QProcess prova;
        prova.setProcessChannelMode(QProcess::MergedChannels);
        prova.start(p, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        // waitForFinished() is false when the program cannot start or takes longer than 30
        // seconds. The exit status is checked before the code because an exit code means nothing
        // after a crash. A failed import ends python with a non-zero code, and the next candidate
        // is tried.
        if (prova.waitForFinished(30000) && prova.exitStatus() == QProcess::NormalExit &&
            prova.exitCode() == 0) {
            return p;
        }
    }
    return {};
}

}  // namespace

// Makes the function type known to Qt's meta-type system, so that a test data column can hold a
// lambda; fallimenti() fetches its `prepara` this way. The macro specialises a template and has to
// stay at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::function<QString(const QString&)>)

// The export read back: the rows where they belong with real dates, numbers and texts; the
// template's own content kept; a failure that leaves the earlier file and nothing else.
class TestEsportazione : public QObject {
    Q_OBJECT

    QString modello = QStringLiteral(TARVENNA_MODELLO_XLS);

    // Runs one export dated Oggi and reads back the file expected under NomeFile; an empty
    // `conModello` means the built template. A failed export is logged and gives a default
    // FoglioLetto instead of ending the test, because a helper that returns a value cannot use
    // QVERIFY. Tests that expect a failure, or need the error text, call EsportaMovimenti
    // directly.
    FoglioLetto Esporta(const std::vector<RigaMovimento>& righe, const QString& cartella,
                        const QString& conModello = {}) {
        const EsitoEsportazione e = EsportaMovimenti(conModello.isEmpty() ? modello : conModello,
                                                     cartella, Oggi, Compatte(righe));
        if (!e.ok()) {
            qWarning() << e.errore;
            return {};
        }
        return LeggiFoglio(QDir(cartella).filePath(NomeFile));
    }

  private Q_SLOTS:
    // The template as the build makes it: titles, formats, widths, frozen title row.
    void ilModelloHaTitoliEFormati() {
        const FoglioLetto f = LeggiFoglio(modello);
        QVERIFY2(f.errore.isEmpty(), qPrintable(f.errore));
        const QStringList titoli{"Data Scad.",  "Descrizione",    "Cliente/Fornitore",
                                 "Riferimento", "Mod. Pagamento", "Pagamento",
                                 "Incasso",     "Stato"};
        for (int k = 0; k < titoli.size(); ++k) {
            // The index becomes a column letter: k = 0 reads A1 and k = 7 reads H1.
            QCOMPARE(f.Testo(QChar(u'A' + k) + QStringLiteral("1")), titoli.at(k));
        }
        // The template holds nothing below its titles, which is why exported movements can start
        // in row 2.
        QCOMPARE(f.ultimaRiga, 1);
        // Column formats are keyed from 1, so 1 is A (the due date), 6 is F (payments) and 7 is G
        // (receipts).
        QCOMPARE(f.formatoColonna.value(1), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(f.formatoColonna.value(6), QStringLiteral("#,##0.00"));
        QCOMPARE(f.formatoColonna.value(7), QStringLiteral("#,##0.00"));
        // The top left cell of the scrolling part is A2, so row 1 stays in place while the rest
        // scrolls.
        QCOMPARE(f.cellaInAltoASinistra, QStringLiteral("A2"));
    }

    void nomeDelFile() {
        // A one-digit day and month show that both are padded with a zero.
        QCOMPARE(NomeFileEsportazione(QDate(2026, 3, 5)), QStringLiteral("05.03.2026.xlsx"));
        QCOMPARE(PercorsoModelloXls(QStringLiteral("/opt/tarvenna")),
                 QStringLiteral("/opt/tarvenna/repxls"));
    }

    void dateEImporti_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("pagamento");
        QTest::addColumn<QString>("incasso");
        QTest::addColumn<QVariant>("a");  // double: a date serial; QString: a text
        QTest::addColumn<QVariant>("f");  // invalid: no cell
        QTest::addColumn<QVariant>("g");
        // Date serials count days from 1 January 1900 as day 1, so 5 March 2024 is 45356. The
        // empty payment must leave F2 out altogether.
        QTest::newRow("150 incassati, niente pagato")
            << "05/03/2024"
            << ""
            << "150,00" << QVariant(45356.0) << QVariant() << QVariant(150.0);
        // Dots group the thousands and the comma marks the decimals, so this text must become the
        // number 1234567.89.
        QTest::newRow("pagamento con migliaia")
            << "31/12/2026"
            << "1.234.567,89"
            << "" << QVariant(46387.0) << QVariant(1234567.89) << QVariant();
        // A written zero counts as no amount: neither F2 nor G2 may exist, while the date is still
        // written.
        QTest::newRow("importo zero scritto")
            << "01/01/2000"
            << "0,00"
            << "0,00" << QVariant(36526.0) << QVariant() << QVariant();
        QTest::newRow("negativo e centesimi")
            << "29/02/2024"
            << "-250,05"
            << "0,01" << QVariant(45351.0) << QVariant(-250.05) << QVariant(0.01);
        // The 1900 date system counts a 29 February 1900 that never existed as day 60. From 1
        // March 1900 on, serials are therefore one higher than a true count of days: 61 here,
        // against 59 for 28 February in the next row.
        QTest::newRow("primo marzo 1900")
            << "01/03/1900"
            << ""
            << "1,00" << QVariant(61.0) << QVariant() << QVariant(1.0);
        QTest::newRow("28 febbraio 1900")
            << "28/02/1900"
            << ""
            << "1,00" << QVariant(59.0) << QVariant() << QVariant(1.0);
        // The first day that has a serial, and so the lower limit for a real date cell.
        QTest::newRow("primo gennaio 1900")
            << "01/01/1900"
            << ""
            << "1,00" << QVariant(1.0) << QVariant() << QVariant(1.0);
        // One day before serial 1 there is no number to write, so the cell must hold the date as
        // text, just as the grid gave it.
        QTest::newRow("prima del 1900 resta testo")
            << "31/12/1899"
            << ""
            << "1,00" << QVariant(QStringLiteral("31/12/1899")) << QVariant() << QVariant(1.0);
    }
    void dateEImporti() {
        QFETCH(QString, data);
        QFETCH(QString, pagamento);
        QFETCH(QString, incasso);
        QFETCH(QVariant, a);
        QFETCH(QVariant, f);
        QFETCH(QVariant, g);
        QTemporaryDir dir;
        const FoglioLetto foglio =
            Esporta({Riga(data, QStringLiteral("x"), pagamento, incasso)}, dir.path());
        QVERIFY2(foglio.errore.isEmpty(), qPrintable(foglio.errore));
        const CellaLetta cellaA = foglio.celle.value(QStringLiteral("A2"));
        // The type of the expected value picks the check: a double means a real date cell with the
        // date format, a string means a text cell.
        if (a.typeId() == QMetaType::Double) {
            QCOMPARE(cellaA.tipo, CellaLetta::Tipo::Numero);
            QCOMPARE(cellaA.numero, a.toDouble());
            QCOMPARE(cellaA.formato, QStringLiteral("dd/mm/yyyy"));
        } else {
            QCOMPARE(cellaA.tipo, CellaLetta::Tipo::Testo);
            QCOMPARE(cellaA.testo, a.toString());
        }
        for (const auto& [ref, atteso] :
             {std::pair{QStringLiteral("F2"), f}, std::pair{QStringLiteral("G2"), g}}) {
            // Checked in both directions: an expected amount must have a cell, and a missing one
            // must have none, not even a cell holding 0.
            QCOMPARE(foglio.Ha(ref), atteso.isValid());
            if (atteso.isValid()) {
                const CellaLetta c = foglio.celle.value(ref);
                QCOMPARE(c.tipo, CellaLetta::Tipo::Numero);
                // QCOMPARE allows doubles a tiny relative difference, so an amount such as
                // 1234567.89 need not come back with identical bits.
                QCOMPARE(c.numero, atteso.toDouble());
                QCOMPARE(c.formato, QStringLiteral("#,##0.00"));
            }
        }
    }

    void testiComeTesti_data() {
        QTest::addColumn<QString>("testo");
        // The first rows are texts that a spreadsheet could take for a formula or a number when
        // typed in. Each has to arrive as a text cell with its characters unchanged.
        QTest::newRow("formula") << "=SOMMA(A1:A9)";
        QTest::newRow("piu") << "+39 333 1234567";
        QTest::newRow("meno") << "-12";
        QTest::newRow("apostrofi") << "D'Angelo l'amico";
        // Typed into a spreadsheet, a leading apostrophe would vanish as a mark for text. Here it
        // is part of the data and must be read back.
        QTest::newRow("apostrofo iniziale") << "'0123";
        QTest::newRow("accenti ed euro") << "Città perché più € ÀÈÌÒÙ ß";
        // A character beyond U+FFFF takes two UTF-16 units in a QString, and the pair must not be
        // split or escaped by halves.
        QTest::newRow("fuori dal piano base") << QString::fromUtf8("fattura \xF0\x9F\x93\x84 ok");
        // The text already contains "&amp;", so escaping must happen exactly once: skipped or
        // doubled, the text read back would differ.
        QTest::newRow("markup") << "<b>a & b</b> \"c\" &amp;";
        // XML readers may drop spaces at the edges of a text unless the cell asks for them to be
        // kept.
        QTest::newRow("spazi ai bordi") << "  due spazi prima, uno dopo ";
        QTest::newRow("a capo e tabulazione") << "riga uno\nriga\tdue";
        // XML 1.0 does not allow U+0001, U+0008, U+001F or U+FFFE in a document, and a bare
        // carriage return is turned into a line feed when parsed. These characters come back
        // unchanged only if the writer escapes them.
        QTest::newRow("caratteri di controllo")
            << QString::fromUtf16(u"a\u0001b\u0008c\rd\u001Fe\uFFFEf");
        // The workbook format writes a character it cannot hold as _xHHHH_. Text that already
        // looks like that must come back literally: "_x0041_" may not turn into "A".
        QTest::newRow("sembra una fuga") << "_x0041_ e _x005F_";
        QTest::newRow("surrogato solo") << QString::fromUtf16(u"a\xD800z");
        // 248 accented letters plus "=1" make 250 characters but 498 bytes in UTF-8, so lengths in
        // characters and in bytes differ widely here.
        QTest::newRow("250 caratteri") << QString(248, QChar(u'è')) + QStringLiteral("=1");
        // As a number this would lose its leading zeros and read 123.
        QTest::newRow("numero come testo") << "00123";
    }
    void testiComeTesti() {
        QFETCH(QString, testo);
        QTemporaryDir dir;
        // The same text goes into all five text columns, so B, C, D, E and H are checked with one
        // export.
        RigaMovimento r = Riga(QStringLiteral("05/03/2024"), testo);
        r.CliFor = testo;
        r.Riferimento = testo;
        r.ModalitaPagamento = testo;
        r.Stato = testo;
        const FoglioLetto f = Esporta({r}, dir.path());
        QVERIFY2(f.errore.isEmpty(), qPrintable(f.errore));
        // The grid holds its texts as the archive keeps them, in UTF-8, where a lone surrogate
        // cannot stand: what it shows is what the file must hold.
        const QString mostrato = QString::fromUtf8(testo.toUtf8());
        for (const char* col : {"B2", "C2", "D2", "E2", "H2"}) {
            const CellaLetta c = f.celle.value(QLatin1String(col));
            QCOMPARE(c.tipo, CellaLetta::Tipo::Testo);
            QCOMPARE(c.testo, mostrato);
        }
    }

    // Rows as the archive hands them to the grid: texts as stored bytes, which another program
    // may have written badly, and amounts of more than cents. The sheet holds what the grid shows
    // for them: the bytes read as the grid reads them, the amount rounded to the cent as its cell
    // text shows it.
    void celleDallArchivio_data() {
        QTest::addColumn<QByteArray>("byte");
        QTest::addColumn<double>("importo");
        QTest::addColumn<QVariant>("g");  // invalid: no cell
        QTest::newRow("semplice") << QByteArray("Fattura n. 12") << 150.0 << QVariant(150.0);
        QTest::newRow("accenti") << QByteArray("Citt\xC3\xA0 \xE2\x82\xAC") << 0.01
                                 << QVariant(0.01);
        // The byte C3 opens a two-byte sequence that never continues. The amount shows the
        // rounding to the cent: 1234.5678 becomes 1234.57.
        QTest::newRow("sequenza troncata")
            << QByteArray("ab\xC3") << 1234.5678 << QVariant(1234.57);
        // ED A0 80 would encode the surrogate U+D800, which UTF-8 forbids. The amount -0.004
        // rounds to zero, so G2 must be absent, just as for an amount of exactly zero.
        QTest::newRow("surrogato codificato")
            << QByteArray("a\xED\xA0\x80z") << -0.004 << QVariant();
        // An overlong form: two bytes for "/", which UTF-8 requires to be written as one.
        QTest::newRow("troppo lunga") << QByteArray("\xC0\xAF") << 0.004 << QVariant();
        // These four bytes would encode U+110000, one past the last code point.
        QTest::newRow("oltre U+10FFFF")
            << QByteArray("x\xF4\x90\x80\x80") << -2.5 << QVariant(-2.5);
        // The text starts with the bytes of a byte order mark, and the sheet must treat them as
        // the grid does. Rounding carries over into the whole part here: 99.999 becomes 100.
        QTest::newRow("segno d'ordine")
            << QByteArray("\xEF\xBB\xBFinizio") << 99.999 << QVariant(100.0);
        // The literal is split because "b" is also a hexadecimal digit: written together, it would
        // be read as part of the \xBF escape. The amount is large enough to be hurt by a detour
        // through too few digits or through a smaller type.
        QTest::newRow("non carattere U+FFFF")
            << QByteArray("a\xEF\xBF\xBF" "b") << 1e15 + 0.5 << QVariant(1e15 + 0.5);
        QTest::newRow("fuga e markup") << QByteArray("_x0041_ <&> \x01") << -0.0 << QVariant();
    }
    void celleDallArchivio() {
        QFETCH(QByteArray, byte);
        QFETCH(double, importo);
        QFETCH(QVariant, g);
        CelleMovimento celle;
        celle.Indice = 1;
        // Rows in the archive's form carry ISO dates, unlike the dd/mm/yyyy texts that Riga()
        // takes.
        celle.DataScadenza = "2024-03-05";
        celle.Descrizione = byte;
        celle.CliFor = byte;
        celle.Riferimento = byte;
        celle.ModalitaPagamento = byte;
        celle.Stato = byte;
        celle.Incasso = importo;
        RigheMovimenti righe;
        righe.Aggiungi(celle);
        QTemporaryDir dir;
        // Called directly because Esporta() builds its rows from RigaMovimento, whose QString
        // fields could not carry these malformed bytes.
        const EsitoEsportazione e = EsportaMovimenti(modello, dir.path(), Oggi, righe);
        QVERIFY2(e.ok(), qPrintable(e.errore));
        const FoglioLetto f = LeggiFoglio(QDir(dir.path()).filePath(NomeFile));
        QVERIFY2(f.errore.isEmpty(), qPrintable(f.errore));
        // The expected text is asked of the grid rows themselves, so the test follows the grid's
        // way of decoding instead of stating one of its own. Row 0 of the grid is row 2 of the
        // sheet.
        const QString mostrato = righe.Cella(0, ModelloMovimenti::ColDescrizione).toString();
        for (const char* col : {"B2", "C2", "D2", "E2", "H2"}) {
            const CellaLetta c = f.celle.value(QLatin1String(col));
            QCOMPARE(c.tipo, CellaLetta::Tipo::Testo);
            QCOMPARE(c.testo, mostrato);
        }
        QCOMPARE(f.Ha(QStringLiteral("G2")), g.isValid());
        if (g.isValid()) {
            QCOMPARE(f.celle.value(QStringLiteral("G2")).numero, g.toDouble());
        }
    }

    // An empty grid gives the template as it is.
    void grigliaVuotaCopiaIlModello() {
        QTemporaryDir dir;
        const EsitoEsportazione e = EsportaMovimenti(modello, dir.path(), Oggi, RigheMovimenti());
        QVERIFY2(e.ok(), qPrintable(e.errore));
        QCOMPARE(e.percorso, QDir(dir.path()).filePath(NomeFile));
        // The contents of the two archives are compared part by part.
        QCOMPARE(PartiZip(e.percorso), PartiZip(modello));
        QCOMPARE(Elenco(dir.path()), QStringList{NomeFile});
    }

    // The grid's rows in the grid's order from row 2; the titles stay.
    void righeNellOrdineDellaGriglia() {
        QTemporaryDir dir;
        std::vector<RigaMovimento> righe;
        // Each movement carries its own number in the description and the amount, so a swapped,
        // lost or repeated row shows up: movement 300 must have "mov 300" in B301 and 300 in G301.
        for (int i = 1; i <= 300; ++i) {
            righe.push_back(Riga(QStringLiteral("05/03/2024"), QStringLiteral("mov %1").arg(i), {},
                                 QStringLiteral("%1,00").arg(i), QStringLiteral("Rossi Srl"),
                                 QStringLiteral("Saldato")));
        }
        QList<qsizetype> avanzamenti;
        const EsitoEsportazione e = EsportaMovimenti(modello, dir.path(), Oggi, Compatte(righe),
                                                     [&](qsizetype n) { avanzamenti << n; });
        QVERIFY2(e.ok(), qPrintable(e.errore));
        const FoglioLetto f = LeggiFoglio(e.percorso);
        QVERIFY2(f.errore.isEmpty(), qPrintable(f.errore));
        QCOMPARE(f.Testo(QStringLiteral("A1")), QStringLiteral("Data Scad."));
        QCOMPARE(f.ultimaRiga, 301);
        // The sheet's declared range has to grow with the rows: 300 movements and the title row
        // end at H301.
        QCOMPARE(f.dimensione, QStringLiteral("A1:H301"));
        for (int i = 1; i <= 300; ++i) {
            const QString n = QString::number(i + 1);
            QCOMPARE(f.Testo(QStringLiteral("B") + n), QStringLiteral("mov %1").arg(i));
            QCOMPARE(f.celle.value(QStringLiteral("G") + n).numero, double(i));
            QCOMPARE(f.Testo(QStringLiteral("C") + n), QStringLiteral("Rossi Srl"));
            QCOMPARE(f.Testo(QStringLiteral("D") + n), QStringLiteral("FT 1/2024"));
            QCOMPARE(f.Testo(QStringLiteral("E") + n), QStringLiteral("Bonifico"));
            QCOMPARE(f.Testo(QStringLiteral("H") + n), QStringLiteral("Saldato"));
        }
        QVERIFY(!avanzamenti.isEmpty());
        // The progress values are running totals: they may repeat but not go back, and the last
        // equals the number of movements.
        QCOMPARE(avanzamenti.back(), qsizetype(300));
        QVERIFY(std::is_sorted(avanzamenti.begin(), avanzamenti.end()));
    }

    // Past 1 048 576 rows the export wrote a sheet that no spreadsheet program opens, and said it
    // was done. Such a selection is refused before anything is written; a sheet's worth of
    // movements fills the sheet to its last row.
    void oltreLeRigheDiUnFoglio() {
        QTemporaryDir dir;
        const QString precedente = QDir(dir.path()).filePath(NomeFile);
        // The first export has to succeed over an existing file, so the day's earlier export is
        // put in place first.
        QVERIFY(ScriviFile(precedente, "l'esportazione di stamattina"));
        RigheMovimenti righe;
        CelleMovimento celle;
        celle.DataScadenza = "2024-03-05";
        celle.Descrizione = "mov";
        celle.Incasso = 1;
        // The limit counts movements, not sheet rows: 1 048 575 of them plus the title row fill
        // the 1 048 576 rows of a sheet.
        for (qsizetype i = 1; i <= MovimentiFoglioMassimi; ++i) {
            celle.Indice = i;
            righe.Aggiungi(celle);
        }
        const EsitoEsportazione piena = EsportaMovimenti(modello, dir.path(), Oggi, righe);
        QVERIFY2(piena.ok(), qPrintable(piena.errore));
        const QByteArray foglio =
            PartiZip(piena.percorso).value(QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(foglio.contains("<dimension ref=\"A1:H1048576\"/>"));
        QVERIFY(foglio.contains("<row r=\"1048576\""));
        QVERIFY(!foglio.contains("<row r=\"1048577\""));

        // The successful export has just replaced the earlier file, so it is written again: the
        // refusal below must be seen to leave it alone.
        QVERIFY(ScriviFile(precedente, "l'esportazione di stamattina"));
        // One movement more would need row 1 048 577.
        celle.Indice = MovimentiFoglioMassimi + 1;
        righe.Aggiungi(celle);
        QList<qsizetype> avanzamenti;
        const EsitoEsportazione e = EsportaMovimenti(modello, dir.path(), Oggi, righe,
                                                     [&](qsizetype n) { avanzamenti << n; });
        QCOMPARE(e.errore,
                 QStringLiteral("ESPORTAZIONE NON RIUSCITA: la selezione ha 1.048.576 movimenti e "
                                "un foglio ne contiene al massimo 1.048.575 (1.048.576 righe, la "
                                "prima per i titoli). Restringere la selezione, per esempio a un "
                                "anno, ed esportare le parti una alla volta."));
        // The progress callback was never called, so the refusal came before any rows were
        // reported as written.
        QVERIFY(avanzamenti.isEmpty());
        QCOMPARE(LeggiFile(precedente), QByteArray("l'esportazione di stamattina"));
        QCOMPARE(Elenco(dir.path()), QStringList{NomeFile});
    }

    // Two exports on one day: one file, the second.
    void dueEsportazioniLascianoLaSeconda() {
        QTemporaryDir dir;
        // The first export has two rows and the second has one, so a B3 left over from the first
        // would show that the files had been mixed.
        Esporta({Riga("01/01/2024", "primo"), Riga("02/01/2024", "secondo")}, dir.path());
        const FoglioLetto f = Esporta({Riga("03/01/2024", "terzo")}, dir.path());
        QVERIFY2(f.errore.isEmpty(), qPrintable(f.errore));
        QCOMPARE(f.Testo(QStringLiteral("B2")), QStringLiteral("terzo"));
        QVERIFY(!f.Ha(QStringLiteral("B3")));
        QCOMPARE(Elenco(dir.path()), QStringList{NomeFile});
    }

    // A template row with something in A stays and takes the place of its grid row; a row with
    // something beyond H only keeps those cells; rows below the grid stay too.
    void righeDelModelloRestano() {
        QTemporaryDir dir;
        const QString mio = dir.filePath(QStringLiteral("repxls"));
        QVERIFY(QFile::copy(modello, mio));
        QVERIFY(SostituisciParte(
            mio, QStringLiteral("xl/worksheets/sheet1.xml"),
            FoglioConRighe(
                "<row r=\"3\" ht=\"20\" customHeight=\"1\"><c r=\"J3\" t=\"inlineStr\"><is><t>"
                "nota J3</t></is></c></row>"
                "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>Nota in A5</t></is></c>"
                "<c r=\"B5\"><v>7</v></c></row>"
                "<row r=\"6\"><c r=\"A6\" s=\"1\"/></row>"
                "<row r=\"20\"><c r=\"A20\"><f>SUM(G2:G9)</f></c></row>")));
        QDir().mkdir(dir.filePath(QStringLiteral("out")));
        std::vector<RigaMovimento> righe;
        for (int i = 1; i <= 6; ++i) {
            // Counting from row 2, movements 1 to 6 are due in rows 2 to 7. The fourth falls on
            // row 5, which the template holds, and is left out instead of being moved down, so the
            // fifth is still expected in row 6.
            righe.push_back(Riga("05/03/2024", QStringLiteral("mov %1").arg(i), {}, "1,00"));
        }
        const FoglioLetto f = Esporta(righe, dir.filePath(QStringLiteral("out")), mio);
        QVERIFY2(f.errore.isEmpty(), qPrintable(f.errore));
        QCOMPARE(f.Testo("B2"), QStringLiteral("mov 1"));
        QCOMPARE(f.Testo("B3"), QStringLiteral("mov 2"));
        QCOMPARE(f.Testo("J3"), QStringLiteral("nota J3"));
        QCOMPARE(f.Testo("B4"), QStringLiteral("mov 3"));
        // Row 5 is the template's: the fourth movement is not in the file.
        QCOMPARE(f.Testo("A5"), QStringLiteral("Nota in A5"));
        QCOMPARE(f.celle.value("B5").numero, 7.0);
        // The fourth movement had an amount of 1,00. Its absence from G5 shows that the template's
        // row was not partly filled from the grid.
        QVERIFY(!f.Ha("G5"));
        // A6 has a style but nothing in it: the grid fills it.
        QCOMPARE(f.Testo("B6"), QStringLiteral("mov 5"));
        QCOMPARE(f.celle.value("A6").formato, QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(f.Testo("B7"), QStringLiteral("mov 6"));
        QVERIFY(!f.Ha("B8"));
        // A20 lies below the last movement and must still be a formula, not a text or a stored
        // result.
        QCOMPARE(f.celle.value("A20").tipo, CellaLetta::Tipo::Formula);
        QCOMPARE(f.Testo("A20"), QStringLiteral("SUM(G2:G9)"));
        for (int r = 2; r <= 7; ++r) {
            if (r != 5) {
                QVERIFY(f.Ha(QStringLiteral("A%1").arg(r)));
            }
        }
    }

    void fallimenti_data() {
        QTest::addColumn<std::function<QString(const QString&)>>("prepara");
        // A fragment that the error message must contain, so the test does not depend on the full
        // wording.
        QTest::addColumn<QString>("motivo");
        // Each gives the template to use; the folder is `cartella/out`.
        QTest::newRow("modello mancante")
            << std::function<QString(const QString&)>(
                   [](const QString& d) { return d + QStringLiteral("/non-ce/repxls"); })
            << "non si trova";
        QTest::newRow("modello non zip")
            << std::function<QString(const QString&)>([](const QString& d) {
                   const QString m = d + QStringLiteral("/repxls");
                   // QVERIFY contains a bare return, which does not compile in a lambda that
                   // returns a QString, hence the inner lambda. If the check fails, just the inner
                   // one is left and the path is still returned.
                   [&] { QVERIFY(ScriviFile(m, "non sono una cartella di lavoro")); }();
                   return m;
               })
            << "Foglio1";
        QTest::newRow("senza Foglio1")
            << std::function<QString(const QString&)>([](const QString& d) {
                   const QString m = d + QStringLiteral("/repxls");
                   QFile::copy(QStringLiteral(TARVENNA_MODELLO_XLS), m);
                   QByteArray wb = PartiZip(m).value(QStringLiteral("xl/workbook.xml"));
                   // The archive stays readable, but its workbook no longer names the sheet that
                   // the export looks for.
                   wb.replace("Foglio1", "Sheet1");
                   SostituisciParte(m, QStringLiteral("xl/workbook.xml"), wb);
                   return m;
               })
            << "Foglio1";
    }
    void fallimenti() {
        QFETCH(std::function<QString(const QString&)>, prepara);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        const QString uscita = dir.filePath(QStringLiteral("out"));
        QDir().mkdir(uscita);
        // The file from an earlier export has to outlast the failure, byte for byte and with
        // nothing beside it.
        QVERIFY(ScriviFile(QDir(uscita).filePath(NomeFile), "il file di prima"));
        const EsitoEsportazione e = EsportaMovimenti(prepara(dir.path()), uscita, Oggi,
                                                     Compatte({Riga("01/01/2024", "x")}));
        QVERIFY(!e.ok());
        QVERIFY2(e.errore.contains(motivo), qPrintable(e.errore));
        QCOMPARE(LeggiFile(QDir(uscita).filePath(NomeFile)), QByteArray("il file di prima"));
        QCOMPARE(Elenco(uscita), QStringList{NomeFile});
    }

    void cartellaMancanteOFileOccupato() {
        QTemporaryDir dir;
        const EsitoEsportazione e = EsportaMovimenti(modello, dir.filePath(QStringLiteral("manca")),
                                                     Oggi, Compatte({Riga("01/01/2024", "x")}));
        QVERIFY(!e.ok());
        QVERIFY2(e.errore.contains(QStringLiteral("non esiste")), qPrintable(e.errore));

        // The day's name is taken by a folder: it is said, and the folder stays as it was.
        QVERIFY(QDir(dir.path()).mkdir(NomeFile));
        QVERIFY(ScriviFile(QDir(dir.filePath(NomeFile)).filePath("dentro"), "x"));
        const EsitoEsportazione occupato =
            EsportaMovimenti(modello, dir.path(), Oggi, Compatte({Riga("01/01/2024", "x")}));
        QVERIFY(!occupato.ok());
        QVERIFY2(occupato.errore.contains(QStringLiteral("c'è una cartella")),
                 qPrintable(occupato.errore));
        QCOMPARE(Elenco(dir.filePath(NomeFile)), QStringList{"dentro"});
        // The folder under the day's name is not listed because Elenco() shows files alone; an
        // empty list means that no partial export was left next to it.
        QCOMPARE(Elenco(dir.path()), QStringList{});
    }

    void cartellaInSolaLettura() {
        std::unique_ptr<FileSystemPieno> m;
        QTemporaryDir dir;
        QString cartella = dir.path();
#ifdef Q_OS_WIN
        QSKIP("Windows ignores the read-only mark on folders, and wine keeps no access lists");
#endif
        if (ComeRadice()) {
            // Root writes through permissions: a read-only filesystem instead.
            m = std::make_unique<FileSystemPieno>(1024);
            if (!m->Montato()) {
                QSKIP("mount non disponibile");
            }
            cartella = m->Cartella();
            // The earlier file must be written before the filesystem becomes read-only; afterwards
            // this would fail too.
            QVERIFY(ScriviFile(QDir(cartella).filePath(NomeFile), "il file di prima"));
            QVERIFY(m->SolaLettura(true));
        } else {
            QVERIFY(ScriviFile(QDir(cartella).filePath(NomeFile), "il file di prima"));
            // The execute permission stays because without it the files in the folder could not be
            // reached at all, and the test would meet a different error.
            QFile::setPermissions(cartella, QFile::ReadOwner | QFile::ExeOwner);
        }
        const EsitoEsportazione e =
            EsportaMovimenti(modello, cartella, Oggi, Compatte({Riga("01/01/2024", "x")}));
        // Restored before the checks, since a failing QVERIFY returns at once and QTemporaryDir
        // could not empty a folder it may not write to.
        QFile::setPermissions(cartella, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!e.ok());
        QVERIFY2(e.errore.contains(QStringLiteral("non è scrivibile")), qPrintable(e.errore));
        QCOMPARE(LeggiFile(QDir(cartella).filePath(NomeFile)), QByteArray("il file di prima"));
        QCOMPARE(Elenco(cartella), QStringList{NomeFile});
    }

    // The disk fills up while the rows are written: the earlier file stays, nothing else is left.
    void discoPieno() {
        FileSystemPieno m(256);
        if (!m.Montato()) {
            QSKIP("serve root per un tmpfs pieno");
        }
        QVERIFY(ScriviFile(QDir(m.Cartella()).filePath(NomeFile), "il file di prima"));
        std::vector<RigaMovimento> righe;
        // A fixed seed gives the same texts on each run. They have to look random because a
        // workbook is a compressed archive: repeated text would shrink and might fit on the small
        // disk.
        quint32 x = 12345;
        for (int i = 0; i < 4000; ++i) {
            QString testo;
            for (int k = 0; k < 40; ++k) {
                // Unsigned arithmetic wraps at 32 bits, as this generator needs. Its low bits
                // repeat quickly, so the eight lowest are dropped before the number is written in
                // base 36.
                x = x * 1103515245u + 12345u;
                testo += QString::number(x >> 8, 36);
            }
            righe.push_back(Riga("05/03/2024", testo));
        }
        const EsitoEsportazione e = EsportaMovimenti(modello, m.Cartella(), Oggi, Compatte(righe));
        QVERIFY(!e.ok());
        QVERIFY2(e.errore.contains(QStringLiteral("il disco è pieno")), qPrintable(e.errore));
        QVERIFY2(e.errore.contains(NomeFile), qPrintable(e.errore));
        QCOMPARE(LeggiFile(QDir(m.Cartella()).filePath(NomeFile)), QByteArray("il file di prima"));
        QCOMPARE(Elenco(m.Cartella()), QStringList{NomeFile});
    }

    // Another reader, where it is installed: openpyxl sees dates, numbers and texts.
    void lettoDaOpenpyxl() {
        const QString python = PythonConOpenpyxl();
        if (python.isEmpty()) {
            QSKIP("openpyxl non installato");
        }
        QTemporaryDir dir;
        const FoglioLetto f =
            Esporta({Riga("05/03/2024", "=1+1", "", "150,00", "D'Angelo è"),
                     Riga("31/12/2026", "  spazi ", "1.234,56", "", "", "Saldato")},
                    dir.path());
        QVERIFY2(f.errore.isEmpty(), qPrintable(f.errore));
        QProcess p;
        // The script prints one array per filled cell: its reference, a kind ("data", "numero" or
        // "testo") and the value, with openpyxl's data type as a fourth item for texts. Empty
        // cells are skipped, so a missing key below means a cell without a value.
        p.start(python, {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Foglio1"]
out = []
for row in ws.iter_rows():
    for c in row:
        if c.value is None: continue
        v = c.value
        if isinstance(v, datetime.datetime): v = ["data", v.date().isoformat()]
        elif isinstance(v, (int, float)): v = ["numero", float(v)]
        else: v = ["testo", str(v), c.data_type]
        out.append([c.coordinate] + v)
print(json.dumps(out))
)"),
                         QDir(dir.path()).filePath(NomeFile)});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // Python's json.dumps escapes characters outside ASCII by default, so "è" arrives intact
        // whatever encoding the process uses for its output.
        const QJsonArray celle = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
        QMap<QString, QJsonArray> per;
        for (const QJsonValue& v : celle) {
            per.insert(v.toArray().at(0).toString(), v.toArray());
        }
        QCOMPARE(per.value("A2").at(2).toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(per.value("A3").at(2).toString(), QStringLiteral("2026-12-31"));
        QCOMPARE(per.value("B2").at(2).toString(), QStringLiteral("=1+1"));
        // openpyxl marks strings with "s" and formulas with "f", so this shows that "=1+1" was
        // stored as text.
        QCOMPARE(per.value("B2").at(3).toString(), QStringLiteral("s"));
        QCOMPARE(per.value("C2").at(2).toString(), QStringLiteral("D'Angelo è"));
        QCOMPARE(per.value("B3").at(2).toString(), QStringLiteral("  spazi "));
        QCOMPARE(per.value("G2").at(1).toString(), QStringLiteral("numero"));
        QCOMPARE(per.value("G2").at(2).toDouble(), 150.0);
        QCOMPARE(per.value("F3").at(2).toDouble(), 1234.56);
        QVERIFY(!per.contains("F2"));
        QVERIFY(!per.contains("G3"));
        QCOMPARE(per.value("H3").at(2).toString(), QStringLiteral("Saldato"));
        QCOMPARE(per.value("E1").at(2).toString(), QStringLiteral("Mod. Pagamento"));
    }

    // And LibreOffice, where it is installed: converted to CSV, the rows are there.
    void apertoDaLibreOffice() {
        QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) {
            soffice = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
        }
        if (soffice.isEmpty()) {
            QSKIP("LibreOffice non installato");
        }
        QTemporaryDir dir;
        Esporta({Riga("05/03/2024", "prima", "", "150,00"), Riga("06/03/2024", "seconda", "2,50")},
                dir.path());
        QProcess p;
        // The private profile inside the temporary folder keeps the conversion apart from the
        // user's own settings and from a LibreOffice that is already running, and it is removed
        // with the folder. The path starts with a slash, which gives the URL its third one.
        p.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                          QStringLiteral("csv"), QStringLiteral("--outdir"), dir.path(),
                          QStringLiteral("-env:UserInstallation=file://") + dir.path() + "/lo",
                          QDir(dir.path()).filePath(NomeFile)});
        QVERIFY(p.waitForFinished(120000));
        // The converter keeps the name and replaces just the last extension, so the dots within
        // the date remain.
        const QString csv =
            QString::fromUtf8(LeggiFile(QDir(dir.path()).filePath("17.12.2026.csv")));
        QVERIFY2(csv.contains(QStringLiteral("prima")) && csv.contains(QStringLiteral("seconda")),
                 qPrintable(csv));
        // Just the whole part is searched for, because the decimal separator in the CSV depends on
        // the locale.
        QVERIFY2(csv.contains(QStringLiteral("150")), qPrintable(csv));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEsportazione)
#include "tst_esportazione.moc"
