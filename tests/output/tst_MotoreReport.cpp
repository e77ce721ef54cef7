// The report engine on real archives, read back from the PDF it writes (pdftotext): the rows of
// the selection, page breaks, the heading, the totals, the report file's faults, a PDF that
// cannot be written.

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <memory>

#include "output/MotoreReport.h"
#include "output/Stampa.h"
#include "schedule/Griglia.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Radice.h"
#include "support/Strumenti.h"

namespace {
// Prints movements to PDF and reads the result back with the poppler tools, so the checks fall on
// what a reader of the paper would see. Two roads lead to a PDF: in process, where a request goes
// through Report::Prepara and then ScriviPdf, and the command line run as a separate program.
// Expected rows and totals are taken from the grid's functions or from the listing command where
// these exist, instead of fixed lists. One archive filled at the start is shared; slots that need
// particular amounts or Nulls make their own. Prepara must succeed before ScriviPdf is called.
const QString ReportSpedito = QStringLiteral(TARVENNA_SORGENTI "/resources/stampa.rpt");

// The text of the PDF, page `pagina` only when given, laid out as on the page.
QString TestoPdf(const QString& file, int pagina = 0) {
    // With -layout the words of one row stay on one line, which the searches by label and by row
    // depend on.
    QStringList argomenti{QStringLiteral("-layout")};
    if (pagina > 0) {
        // -f and -l are the first and the last page, so the same number in both gives a single
        // page.
        argomenti << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l")
                  << QString::number(pagina);
    }
    // The final "-" sends the text to standard output instead of a file beside the PDF.
    argomenti << file << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), argomenti);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PaginePdf(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(30000);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(QString::fromUtf8(p.readAllStandardOutput()));
    // Output without a Pages line gives -1, which no real page count can equal.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The movements' descriptions ("M001"...) in the order the text shows them.
QStringList Descrizioni(const QString& testo) {
    // Three digits between word boundaries: M001 to M150 match, while the column title "Mod." does
    // not.
    QStringList d;
    QRegularExpressionMatchIterator i =
        QRegularExpression(QStringLiteral("\\bM\\d{3}\\b")).globalMatch(testo);
    while (i.hasNext()) {
        d << i.next().captured(0);
    }
    return d;
}

// The value after a label on a line of the text: "Totale incassi      € 1.250,00".
QString Valore(const QString& testo, const QString& etichetta) {
    // The label is escaped because some contain dots or parentheses, as "N° Movim.:" does. The
    // lazy group takes the value up to the end of its line without the trailing blanks.
    const QRegularExpressionMatch m = QRegularExpression(QRegularExpression::escape(etichetta) +
                                                             QStringLiteral("\\s+(\\S.*?)\\s*$"),
                                                         QRegularExpression::MultilineOption)
                                          .match(testo);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<manca>");
}

}  // namespace

class TestMotoreReport : public QObject {
    Q_OBJECT

  private:
    // Shared by the slots: one that adds a configuration row has to remove it again, as
    // intestazioneDallaConfigurazione does.
    std::unique_ptr<ArchivioTemporaneo> arch;

    // The company's data and logo are filled in even when `azienda` is false, so their absence
    // from the page shows that the parameter hid them, not that they were missing.
    RichiestaReport Richiesta(const Filtro& f, bool saldo = true, bool azienda = false) {
        RichiestaReport r;
        r.fileReport = ReportSpedito;
        r.database = arch->Percorso();
        r.formulaSelezione = FormulaSelezione(f);
        r.campoOrdinamento = CampoOrdinamento(f);
        // The flags change places here: this method takes the balance first, ParametriStampa the
        // company first.
        r.parametri = ParametriStampa(f, azienda, saldo);
        r.azienda.RagSociale = QStringLiteral("Ditta Prova di Bianchi & C. S.n.c.");
        r.azienda.Indirizzo = QStringLiteral("Via Roma 1");
        r.azienda.Comune = QStringLiteral("Torino");
        r.azienda.Piva = QStringLiteral("01234567890");
        // RGB32 has no transparency, so the PDF needs no mask image, which pdfimages would list on
        // a line of its own and upset the count of logos.
        QImage logo(120, 60, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        // The buffer writes straight into the request's own Logo bytes.
        QBuffer byte(&r.azienda.Logo);
        byte.open(QIODevice::WriteOnly);
        logo.save(&byte, "PNG");
        return r;
    }

    QString Pdf(const RichiestaReport& r) { return Pdf(r, *arch); }
    // The PDF of a request on an archive of a test's own, written in its folder.
    static QString Pdf(const RichiestaReport& r, ArchivioTemporaneo& a) {
        // The request has to name the same archive that is passed beside it. An empty result tells
        // the caller that one of the two steps failed. The file name is fixed, so a second call on
        // the same archive overwrites the first PDF.
        Report report;
        const EsitoReport e = report.Prepara(a.c, r);
        if (!e.ok()) {
            qWarning("%s", qPrintable(e.messaggio));
            return {};
        }
        const QString file = a.dir.filePath(QStringLiteral("prova.pdf"));
        if (!ScriviPdf(report, file).ok()) {
            return {};
        }
        return file;
    }

  private Q_SLOTS:
    void initTestCase() {
        // A skip here skips the whole class, so no slot runs with arch still null. pdfinfo and
        // pdfimages belong to the same package.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            QSKIP("pdftotext manca (poppler-utils)");
        }
        arch = std::make_unique<ArchivioTemporaneo>();
        // 150 movements over two years: some of D'Angelo, some closed, receipts and payments.
        for (int i = 1; i <= 150; ++i) {
            // Months run from 1 to 12 and days from 1 to 28, so each date exists. Odd numbers fall
            // in 2024, even ones in 2023: i = 1 gives 2024-02-02, i = 150 gives 2023-07-11.
            const QString data = QStringLiteral("%1-%2-%3")
                                     .arg(i % 2 ? 2024 : 2023)
                                     .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                     .arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
            // The multiples of 7 give D'Angelo 21 rows; the others are spread over Cliente 0 to
            // Cliente 4.
            const QString clifor =
                i % 7 == 0 ? QStringLiteral("D'Angelo") : QStringLiteral("Cliente %1").arg(i % 5);
            // Multiples of 3 have no payment and multiples of 4 have a receipt: 4 has both (41 and
            // 14), 12 has a receipt of 42 alone, 3 has neither. The 15 multiples of 10 are closed.
            arch->AggiungiMovimento(data, QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')),
                                    clifor, i % 3 == 0 ? 0 : i * 10.25, i % 4 == 0 ? i * 3.5 : 0,
                                    i % 2 ? QStringLiteral("Saldato") : QStringLiteral("Insoluto"),
                                    i % 10 == 0 ? 1 : 0, QStringLiteral("Ri.Ba."));
        }
    }

    // The command line prints exactly the rows and totals that `elenca` lists for the same filter.
    void stesseRigheDiElenca_data() {
        // The options are handed unchanged to both commands, so the two read the same filter.
        QTest::addColumn<QStringList>("filtro");
        QTest::newRow("vista iniziale") << QStringList{};
        QTest::newRow("per data") << QStringList{"--ordina", "data"};
        QTest::newRow("un anno") << QStringList{"--anno", "2024", "--ordina", "data"};
        QTest::newRow("D'Angelo") << QStringList{"--clifor", "d'angelo"};
        QTest::newRow("incassi e pagamenti") << QStringList{"--solo-incassi", "--solo-pagamenti"};
        QTest::newRow("chiusi di un trimestre")
            << QStringList{"--chiusi", "--dal", "01/01/2024", "--al", "31/03/2024"};
        // No movement has this state: the lists are empty and the slot's last check, on the
        // message for an empty selection, comes into play.
        QTest::newRow("nessun movimento") << QStringList{"--stato", "nessuno"};
    }
    void stesseRigheDiElenca() {
        QFETCH(QStringList, filtro);
        const QString pdf = arch->dir.filePath(QStringLiteral("cli.pdf"));
        const EsitoCli stampa =
            EseguiCli(QStringList{"stampa", arch->Percorso(), "--pdf", pdf} + filtro);
        // Checked before the PDF is read, because cli.pdf from the preceding case may still be in
        // the folder.
        QVERIFY2(stampa.codice == 0, qPrintable(stampa.err));
        const EsitoCli elenca = EseguiCli(QStringList{"elenca", arch->Percorso()} + filtro);
        QCOMPARE(elenca.codice, 0);

        QStringList attese;
        // Movements are the lines with nine tab-separated fields, the description being the third;
        // lines of another shape are passed over.
        for (const QString& riga : elenca.out.split(QLatin1Char('\n'))) {
            const QStringList campi = riga.split(QLatin1Char('\t'));
            if (campi.size() == 9) {
                attese << campi.at(2);
            }
        }
        const QString testo = TestoPdf(pdf);
        QCOMPARE(Descrizioni(testo), attese);
        // Paper and listing label the same figure differently, but the text after the labels must
        // agree to the character.
        QCOMPARE(Valore(testo, QStringLiteral("N° movimenti")),
                 Valore(elenca.out, QStringLiteral("N° Movim.:")));
        QCOMPARE(Valore(testo, QStringLiteral("Totale incassi")),
                 Valore(elenca.out, QStringLiteral("INCASSI:")));
        QCOMPARE(Valore(testo, QStringLiteral("Totale pagamenti")),
                 Valore(elenca.out, QStringLiteral("PAGAMENTI:")));
        if (attese.isEmpty()) {
            QVERIFY(testo.contains(QStringLiteral("Nessun movimento selezionato")));
        }
    }

    // A total ending in exactly half a cent (amounts a tool wrote to the tenth of a cent) is
    // rounded on paper as the window's boxes round it, whichever way the binary sum of the same
    // amounts happens to fall.
    void totaliComeLaGriglia_data() {
        QTest::addColumn<QList<double>>("incassi");
        // The decimal sum is 203720.635, exactly half a cent, so the rounding rule decides the
        // last digit.
        QTest::newRow("somma binaria sotto il mezzo centesimo")
            << QList<double>{196332.3, 7388.335};
        // The decimal sum is -158414.795: half a cent again, now below zero, where rounding up and
        // rounding away from zero give different cents.
        QTest::newRow("negativa") << QList<double>{-162468.15, 4053.355};
        // 0.1 + 0.2 is not exactly 0.3 in binary, yet the total has to come to 1250.30.
        QTest::newRow("al centesimo") << QList<double>{0.1, 0.2, 1250.0};
    }
    void totaliComeLaGriglia() {
        QFETCH(QList<double>, incassi);
        // An archive of its own, so that the totals are made of these amounts and nothing else.
        ArchivioTemporaneo t;
        for (qsizetype i = 0; i < incassi.size(); ++i) {
            t.AggiungiMovimento(QStringLiteral("2024-05-10"), QStringLiteral("T%1").arg(i),
                                QStringLiteral("Rossi"), 0, incassi.at(i));
        }
        const Filtro f;
        RigheMovimenti righe;
        Totali griglia;
        QVERIFY(CaricaSelezione(t.c, f, righe, griglia).ok());

        RichiestaReport r = Richiesta(f);
        // Richiesta points at the shared archive, so the request has to be turned to this one
        // before printing.
        r.database = t.Percorso();
        const QString pdf = Pdf(r, t);
        QVERIFY(!pdf.isEmpty());
        const QString testo = TestoPdf(pdf);
        // Both sides are formatted texts, so the comparison covers the rounding as it is shown.
        QCOMPARE(Valore(testo, QStringLiteral("Totale incassi")), griglia.TotaleIncassi);
        QCOMPARE(Valore(testo, QStringLiteral("N° movimenti")), griglia.TotaleMovimenti);
    }

    // Every page repeats the heading and the column titles and says which page it is; the rows run
    // on from page to page with none lost or doubled; the totals are on the last page alone.
    void pagineEIntestazione() {
        Filtro f;
        f.ordine = Filtro::Ordine::Data;
        // The start date does two jobs: it takes in both years of the sample and puts in the
        // heading a "Dal" that can be looked for on each page.
        f.DaData = QStringLiteral("01/01/2023");
        const QString pdf = Pdf(Richiesta(f));
        QVERIFY(!pdf.isEmpty());
        const int pagine = PaginePdf(pdf);
        // With three pages or more there is at least one that is neither the first nor the last.
        QVERIFY2(pagine >= 3, qPrintable(QString::number(pagine)));
        QStringList tutte;
        for (int p = 1; p <= pagine; ++p) {
            const QString testo = TestoPdf(pdf, p);
            QVERIFY(testo.contains(QStringLiteral("SCADENZARIO PAGAMENTI E INCASSI")));
            QVERIFY(testo.contains(QStringLiteral("Dal: 01/01/2023")));
            // The titles must follow one another in this order with nothing but blanks between
            // them, however widely the layout spaces them.
            QVERIFY(QRegularExpression(
                        QStringLiteral(
                            "Scadenza\\s+Descrizione\\s+Cliente/Fornitore\\s+"
                            "Riferimento\\s+Mod. pagamento\\s+Pagamento\\s+Incasso\\s+Stato"))
                        .match(testo)
                        .hasMatch());
            QVERIFY(testo.contains(QStringLiteral("Pagina %1 di %2").arg(p).arg(pagine)));
            // Being an equality, this fails both when the total is missing from the last page and
            // when it appears on an earlier one.
            QCOMPARE(testo.contains(QStringLiteral("Totale incassi")), p == pagine);
            tutte << Descrizioni(testo);
        }
        RigheMovimenti righe;
        QVERIFY(CaricaMovimenti(arch->c, f, righe).ok());
        QStringList attese;
        for (const RigaMovimento r : righe) {
            attese << r.Descrizione;
        }
        // The rows of the pages are joined in page order, so one lost, doubled or moved at a page
        // break makes the lists differ.
        QCOMPARE(tutte, attese);
    }

    // A column may show any field in any format: each cell reads as the field's stored value in
    // that format, also where the two do not go together, and a missing value shows nothing.
    void formatiDelleColonne_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("formato");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("data come data") << "DataScadenza"
                                        << "data"
                                        << "05/03/2024";
        // "testo" shows the stored ISO text, which the "data" format above turns to day first.
        QTest::newRow("data come testo") << "DataScadenza"
                                         << "testo"
                                         << "2024-03-05";
        // The format looks at the value, not at the kind of column: a text that reads as a date is
        // turned round like one.
        QTest::newRow("testo a forma di data") << "Descrizione"
                                               << "data"
                                               << "06/05/2024";
        // A text that is no date is printed as it stands instead of being dropped.
        QTest::newRow("testo qualsiasi come data") << "Riferimento"
                                                   << "data"
                                                   << "FT-12/2024";
        QTest::newRow("importo") << "Pagamento"
                                 << "importo"
                                 << "1.234,50";
        // A zero amount leaves the cell blank, while the same zero under "numero" prints 0.
        QTest::newRow("importo zero") << "Incasso"
                                      << "importo"
                                      << "";
        // "numero" keeps a decimal point and no thousands separator, unlike "importo".
        QTest::newRow("importo come numero") << "Pagamento"
                                             << "numero"
                                             << "1234.5";
        QTest::newRow("importo come testo") << "Pagamento"
                                            << "testo"
                                            << "1234.5";
        QTest::newRow("zero come numero") << "Incasso"
                                          << "numero"
                                          << "0";
        // The first key of a new archive, whose one row is added by the slot.
        QTest::newRow("chiave come numero") << "Indice"
                                            << "numero"
                                            << "1";
        // Null stays apart from zero: the cell is blank, although a stored 0 prints as 0 in this
        // format.
        QTest::newRow("mancante come numero") << "Chiuso"
                                              << "numero"
                                              << "";
        QTest::newRow("mancante come data") << "Stato"
                                            << "data"
                                            << "";
        // Bonifico is no number, so an amount column shows nothing for it; the date format would
        // have kept the text.
        QTest::newRow("testo come importo") << "ModalitaPagamento"
                                            << "importo"
                                            << "";
    }
    void formatiDelleColonne() {
        QFETCH(QString, campo);
        QFETCH(QString, formato);
        QFETCH(QString, atteso);
        ArchivioTemporaneo proprio;
        proprio.Esegui(QStringLiteral(
            "INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, CliFor, Riferimento, "
            "ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso) VALUES ('2024-03-05', "
            "'2024-05-06', 'Rossi', 'FT-12/2024', 'Bonifico', 1234.5, 0, NULL, NULL)"));
        const QString rpt = proprio.dir.filePath(QStringLiteral("formati.rpt"));
        // CliFor stands next to the column under test as a marker: its "Rossi" shows where the
        // cell ends, also when the cell is blank. The widths add up to 70 mm, well within the
        // page.
        QVERIFY(ScriviFile(
            rpt, QStringLiteral("<report tabella=\"TabellaMovimenti\">\n"
                                "  <colonne>\n"
                                "    <colonna campo=\"%1\" titolo=\"Prova\" larghezza=\"40\" "
                                "formato=\"%2\"/>\n"
                                "    <colonna campo=\"CliFor\" titolo=\"Segno\" "
                                "larghezza=\"30\"/>\n"
                                "  </colonne>\n"
                                "</report>\n")
                     .arg(campo, formato)
                     .toUtf8()));
        // Formula, sort field and parameters are left unset: the single row must be printed all
        // the same.
        RichiestaReport r;
        r.fileReport = rpt;
        r.database = proprio.Percorso();
        Report report;
        const EsitoReport e = report.Prepara(proprio.c, r);
        QVERIFY2(e.ok(), qPrintable(e.messaggio));
        const QString pdf = proprio.dir.filePath(QStringLiteral("formati.pdf"));
        QVERIFY(ScriviPdf(report, pdf).ok());
        // The pattern covers the whole line, so for a blank cell nothing but spaces may come
        // before "Rossi". The expected text is escaped because of its dots, as in 1.234,50.
        const QRegularExpression riga(
            QStringLiteral("^\\s*%1\\s*Rossi\\s*$").arg(QRegularExpression::escape(atteso)),
            QRegularExpression::MultilineOption);
        const QString testo = TestoPdf(pdf);
        QVERIFY2(riga.match(testo).hasMatch(), qPrintable(testo));
    }

    // An amount wider than its column was cut: 123.456.789,12 printed as "123.456.789,…". Every
    // figure is printed whole, the largest the program keeps too.
    void importiInteri() {
        ArchivioTemporaneo grandi;
        const QString oggi = QDate::currentDate().toString(Qt::ISODate);
        // Thirteen digits and two decimals make 15 significant digits, as many as a double is sure
        // to give back unchanged.
        grandi.AggiungiMovimento(oggi, QStringLiteral("grande"), QStringLiteral("Rossi"),
                                 123456789.12, 9999999999999.99);
        // The minus sign makes this the widest of the three figures.
        grandi.AggiungiMovimento(oggi, QStringLiteral("negativo"), QStringLiteral("Rossi"),
                                 -9999999999999.99, 0);
        RichiestaReport r = Richiesta(Filtro());
        r.database = grandi.Percorso();
        const QString pdf = Pdf(r, grandi);
        QVERIFY(!pdf.isEmpty());
        const QString testo = TestoPdf(pdf);
        for (const char* cifra :
             {"123.456.789,12", "9.999.999.999.999,99", "-9.999.999.999.999,99"}) {
            QVERIFY2(testo.contains(QLatin1String(cifra)), qPrintable(cifra + ("\n" + testo)));
        }
        // U+2026 is the ellipsis left where a text is shortened. It is looked for in the whole
        // text, so no other cell may be cut either.
        QVERIFY2(!testo.contains(QChar(0x2026)), qPrintable(testo));
    }

    // The balance is shown only when asked for; the company block only with parameter 5 at 1.
    void saldoEAzienda_data() {
        QTest::addColumn<bool>("saldo");
        QTest::addColumn<bool>("azienda");
        QTest::newRow("niente") << false << false;
        QTest::newRow("saldo") << true << false;
        QTest::newRow("azienda") << false << true;
        QTest::newRow("tutti e due") << true << true;
    }
    void saldoEAzienda() {
        QFETCH(bool, saldo);
        QFETCH(bool, azienda);
        Filtro f;
        f.CliFor = QStringLiteral("D'Angelo");
        const QString pdf = Pdf(Richiesta(f, saldo, azienda));
        QVERIFY(!pdf.isEmpty());
        const QString testo = TestoPdf(pdf);
        Totali t;
        QVERIFY(CalcolaTotali(arch->c, f, t).ok());
        // The state "Saldato" in the rows does not contain "Saldo", so it cannot cause a false
        // match when the balance is off.
        QCOMPARE(testo.contains(QStringLiteral("Saldo")), saldo);
        if (saldo) {
            // The sign in this label is the minus U+2212, not a hyphen; a hyphen would not be
            // found.
            QCOMPARE(Valore(testo, QStringLiteral("Saldo (incassi − pagamenti)")), t.Saldo);
        }
        QCOMPARE(testo.contains(QStringLiteral("Ditta Prova di Bianchi & C. S.n.c.")), azienda);
        QCOMPARE(testo.contains(QStringLiteral("P.IVA 01234567890")), azienda);
        // The logo is drawn on every page with the company's header, never without it.
        QProcess immagini;
        immagini.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        immagini.waitForFinished(30000);
        // The list opens with two lines of titles, hence the - 2, and then has one line for each
        // image on each page. A PDF of three pages with the logo gives 5 - 2 = 3, one without
        // images 2 - 2 = 0.
        const qsizetype loghi = QString::fromUtf8(immagini.readAllStandardOutput())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                    .size() -
                                2;
        QCOMPARE(loghi, azienda ? PaginePdf(pdf) : 0);
        // The heading names the filter with its single apostrophe, whatever the two switches are:
        // the doubling belongs to the formula alone.
        QCOMPARE(testo.contains(QStringLiteral("Cliente/Fornitore: D'Angelo")), true);
    }

    // Parameter 5 is 1 when the configuration shows either the header or the logo.
    void parametroLogoIntestazione_data() {
        QTest::addColumn<bool>("logo");
        QTest::addColumn<bool>("intestazione");
        QTest::addColumn<QString>("parametro");
        QTest::newRow("0 e 0") << false << false << "VisualizzaLogoIntestazione;0;TRUE";
        QTest::newRow("solo logo") << true << false << "VisualizzaLogoIntestazione;1;TRUE";
        QTest::newRow("solo intestazione") << false << true << "VisualizzaLogoIntestazione;1;TRUE";
    }
    void parametroLogoIntestazione() {
        QFETCH(bool, logo);
        QFETCH(bool, intestazione);
        QFETCH(QString, parametro);
        // Set on the shared archive's configuration in memory and not put back, so a slot that
        // runs later finds the values of the last case: logo off, heading on.
        arch->c.VisualizzaLogoConfigurato = logo;
        arch->c.VisualizzaIntestazioneConfigurato = intestazione;
        // The request comes from RichiestaStampa and not from the helper above, because the helper
        // is given the company flag directly and would bypass the configuration.
        const RichiestaReport r = RichiestaStampa(arch->c, Filtro(), false, {});
        QCOMPARE(r.parametri.at(5), parametro);
    }

    // The command line prints the heading as the main window does: the company's data from the
    // configuration row, shown when either of its two options is on.
    void intestazioneDallaConfigurazione_data() {
        QTest::addColumn<int>("logo");
        QTest::addColumn<int>("intestazione");
        QTest::newRow("0 e 0") << 0 << 0;
        QTest::newRow("solo intestazione") << 0 << 1;
        QTest::newRow("solo logo") << 1 << 0;
    }
    void intestazioneDallaConfigurazione() {
        QFETCH(int, logo);
        QFETCH(int, intestazione);
        // Deleted both before and after: a failed comparison leaves the slot before its last line,
        // and the next case must still start with a single row.
        arch->Esegui(QStringLiteral("DELETE FROM Configurazioni"));
        // The name is part of the SQL text, so its apostrophe is doubled; the two options are
        // bound as parameters.
        arch->Esegui(
            QStringLiteral("INSERT INTO Configurazioni (RagSociale, Comune, VisualizzaLogo, "
                           "VisualizzaIntestazione) VALUES ('Officina D''Angelo', 'Asti', ?, ?)"),
            {logo, intestazione});
        const QString pdf = arch->dir.filePath(QStringLiteral("config.pdf"));
        // The command runs as another process, so it takes the row from the archive on disk and
        // not from arch->c.
        const EsitoCli e =
            EseguiCli({"stampa", arch->Percorso(), "--pdf", pdf, "--clifor", "D'Angelo"});
        QVERIFY2(e.codice == 0, qPrintable(e.err));
        const QString testo = TestoPdf(pdf);
        // The full company name is looked for because the filter puts a "D'Angelo" of its own on
        // the page.
        QCOMPARE(testo.contains(QStringLiteral("Officina D'Angelo")),
                 logo == 1 || intestazione == 1);
        QCOMPARE(testo.contains(QStringLiteral("Asti")), logo == 1 || intestazione == 1);
        arch->Esegui(QStringLiteral("DELETE FROM Configurazioni"));
    }

    // A report file that is missing or wrong is refused with the line and the fault; no rows.
    void fileReportNonValido_data() {
        QTest::addColumn<QByteArray>("contenuto");
        QTest::addColumn<QString>("messaggio");
        const QByteArray inizio =
            "<?xml version=\"1.0\"?>\n<report tabella=\"TabellaMovimenti\">\n";
        const QByteArray colonna =
            "  <colonne><colonna campo=\"Descrizione\" larghezza=\"50\"/></colonne>\n";
        QTest::newRow("mancante") << QByteArray() << "Non trovo il file del report \"stampa.rpt\"";
        // The file exists but has no bytes, a fault kept apart from that of a file that is not
        // there.
        QTest::newRow("vuoto") << QByteArray("") << "riga 1: il file è vuoto";
        QTest::newRow("XML rotto") << inizio + colonna + "  <piede sinistra=\"x\">\n</report>\n"
                                   << "riga 5: l'elemento chiuso non è quello aperto";
        QTest::newRow("tabella sconosciuta")
            << QByteArray("<report tabella=\"Movimenti\">\n</report>")
            << "riga 1: tabella sconosciuta: \"Movimenti\"";
        QTest::newRow("campo sconosciuto")
            << inizio +
                   "  <colonne>\n    <colonna campo=\"Importo\" larghezza=\"20\"/>\n  "
                   "</colonne>\n</report>"
            << "riga 4: il campo \"Importo\" non è della tabella TabellaMovimenti";
        QTest::newRow("attributo sbagliato")
            << inizio +
                   "  <colonne>\n    <colonna campo=\"Stato\" larghezze=\"20\"/>\n  "
                   "</colonne>\n</report>"
            << "riga 4: attributo sconosciuto \"larghezze\" in <colonna>";
        QTest::newRow("larghezza non valida")
            << inizio +
                   "  <colonne>\n    <colonna campo=\"Stato\" larghezza=\"venti\"/>\n  "
                   "</colonne>\n</report>"
            << "riga 4: valore non valido per l'attributo \"larghezza\": \"venti\" (da 1 a "
               "1.000)";
        // 150 + 100 = 250 mm against the 186 available. The fault concerns the columns together,
        // so the line given is that of the element that holds them, not of the last column.
        QTest::newRow("colonne oltre la pagina")
            << inizio +
                   "  <colonne>\n    <colonna campo=\"Stato\" larghezza=\"150\"/>\n"
                   "    <colonna campo=\"CliFor\" larghezza=\"100\"/>\n  </colonne>\n</report>"
            << "riga 3: le colonne sono larghe 250,0 mm, la pagina fra i margini 186,0 mm";
        // With no column to point at, the message gives the line of the report element, the
        // second.
        QTest::newRow("senza colonne") << inizio + "</report>"
                                       << "riga 2: nessuna <colonna>";
        QTest::newRow("totale senza campo")
            << inizio + colonna + "  <totali>\n    <totale tipo=\"somma\"/>\n  </totali>\n</report>"
            << "riga 5: manca l'attributo \"campo\" in <totale>";
    }
    void fileReportNonValido() {
        QFETCH(QByteArray, contenuto);
        QFETCH(QString, messaggio);
        QTemporaryDir cartella;
        const QString file = cartella.filePath(QStringLiteral("stampa.rpt"));
        // The case is recognised by its tag because a null QByteArray and an empty one compare
        // equal, so the contents could not tell a missing file from an empty one.
        if (!QByteArray(QTest::currentDataTag()).startsWith("mancante")) {
            QVERIFY(ScriviFile(file, contenuto));
        }
        RichiestaReport r = Richiesta(Filtro());
        r.fileReport = file;
        Report report;
        const EsitoReport e = report.Prepara(arch->c, r);
        QCOMPARE(e.stato, EsitoReport::Stato::Fallito);
        QVERIFY2(e.messaggio.contains(messaggio), qPrintable(e.messaggio));
        // A refusal must leave no rows behind for a later step to print.
        QCOMPARE(report.NumeroRighe(), 0);
    }

    void archivioNonLeggibile() {
        RichiestaReport r = Richiesta(Filtro());
        // Only the archive is missing, so the fault must be its own; the message names the file
        // without its folder.
        r.database = arch->dir.filePath(QStringLiteral("manca.mdb"));
        Report report;
        EsitoReport e = report.Prepara(arch->c, r);
        QCOMPARE(e.stato, EsitoReport::Stato::Fallito);
        QVERIFY2(
            e.messaggio.startsWith(QStringLiteral("Non riesco a leggere l'archivio \"manca.mdb\"")),
            qPrintable(e.messaggio));

        const QString altro = arch->dir.filePath(QStringLiteral("testo.mdb"));
        QVERIFY(ScriviFile(altro, QByteArray("questo non è un archivio, ma un testo abbastanza "
                                             "lungo da avere un'intestazione")));
        r.database = altro;
        // The same Report is prepared again after a failure, now on a file that exists but is not
        // an archive.
        e = report.Prepara(arch->c, r);
        QCOMPARE(e.stato, EsitoReport::Stato::Fallito);
    }

    // A run cancelled half way, or a PDF that does not fit the disk, leaves the old file whole.
    void pdfNonScritto_data() {
        QTest::addColumn<bool>("discoPieno");
        QTest::newRow("annullata") << false;
        QTest::newRow("disco pieno") << true;
    }
    void pdfNonScritto() {
        QFETCH(bool, discoPieno);
        QTemporaryDir cartella;
        bool montata = false;
        if (discoPieno) {
            // Mounting needs root, so for other users this case is skipped and not failed.
            if (!ComeRadice()) {
                QSKIP("serve root per montare un tmpfs piccolo");
            }
            // The small file system covers the folder, so it has to be in place before the old
            // file is written, or that file would be hidden beneath it. The 12 KiB must hold the
            // old text but not the new PDF.
            montata = QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=12k",
                                                                  "tmpfs", cartella.path()}) == 0;
            if (!montata) {
                QSKIP("mount di un tmpfs non riuscito");
            }
        }
        const QString file = cartella.filePath(QStringLiteral("stampa.pdf"));
        QVERIFY(ScriviFile(file, "il PDF di prima"));
        Report report;
        QVERIFY(report.Prepara(arch->c, Richiesta(Filtro())).ok());
        // The callback returns true to go on. In the cancelled case page 1 passes and page 2 stops
        // the run, so the report needs at least two pages. With the full disk it never stops, and
        // the failure has to come from the writing.
        const EsitoReport e =
            ScriviPdf(report, file, [&](int pagina, int) { return discoPieno || pagina < 2; });
        QFile letto(file);
        QVERIFY(letto.open(QIODevice::ReadOnly));
        const QByteArray contenuto = letto.readAll();
        letto.close();
        const QStringList rimasti = QDir(cartella.path()).entryList(QDir::Files);
        // The results are gathered and the file closed before the umount, then compared after it:
        // an open file would keep the mount busy, and a failed comparison would return with the
        // folder still mounted.
        if (montata) {
            QProcess::execute(QStringLiteral("umount"), {cartella.path()});
        }
        QCOMPARE(contenuto, QByteArray("il PDF di prima"));
        // The old name is the only one left: no partial or temporary file may remain beside it.
        QCOMPARE(rimasti, QStringList{QStringLiteral("stampa.pdf")});
        if (discoPieno) {
            QCOMPARE(e.stato, EsitoReport::Stato::Fallito);
            QVERIFY2(e.messaggio.contains(QStringLiteral("Non riesco a scrivere il PDF")),
                     qPrintable(e.messaggio));
        } else {
            QCOMPARE(e.stato, EsitoReport::Stato::Annullato);
        }
    }

    void pdfInCartellaInesistente() {
        Report report;
        QVERIFY(report.Prepara(arch->c, Richiesta(Filtro())).ok());
        // The folder is not created on the way: its absence counts as a failure to write.
        const EsitoReport e =
            ScriviPdf(report, arch->dir.filePath(QStringLiteral("manca/stampa.pdf")));
        QCOMPARE(e.stato, EsitoReport::Stato::Fallito);
        QVERIFY(e.messaggio.startsWith(QStringLiteral("Non riesco a scrivere il PDF")));
    }

    // The command line: usage errors, a missing report beside the program, a PDF in place.
    void rigaDiComando() {
        const QString pdf = arch->dir.filePath(QStringLiteral("riga.pdf"));
        // Code 2 stands for a wrong command line, code 1 for a run that fails, as with the unknown
        // printer below.
        EsitoCli e = EseguiCli({"stampa", arch->Percorso()});
        QCOMPARE(e.codice, 2);
        QVERIFY(e.err.contains(QStringLiteral("indicare --pdf FILE oppure --stampante NOME")));
        // February has no 31st. The command line refuses such a date, whereas FormulaSelezione
        // just leaves its clause out, and the refusal must come before a PDF is made.
        e = EseguiCli({"stampa", arch->Percorso(), "--pdf", pdf, "--dal", "31/02/2024"});
        QCOMPARE(e.codice, 2);
        QVERIFY(!QFile::exists(pdf));
        e = EseguiCli(
            {"stampa", arch->Percorso(), "--stampante", "Nessuna stampante con questo nome"});
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.err.contains(QStringLiteral(
                     "Stampante non trovata: \"Nessuna stampante con questo nome\"")),
                 qPrintable(e.err));

        QTemporaryDir vuota;
        // Run directly and not through EseguiCli, because this run needs an environment of its
        // own.
        QProcess p;
        // The system's environment is copied and one variable set in it, so the program keeps its
        // usual paths but looks for the report file in an empty folder.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TARVENNA_CARTELLA_PROGRAMMA"), vuota.path());
        p.setProcessEnvironment(ambiente);
        p.start(QStringLiteral(TARVENNA_CLI), {"stampa", arch->Percorso(), "--pdf", pdf});
        p.waitForFinished(60000);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError())
                    .contains(QStringLiteral("Non trovo il file del report")));
        // The path is the one given to the earlier refused command, so this also confirms that
        // nothing in the slot has created it.
        QVERIFY(!QFile::exists(pdf));
    }
};

// Unlike the formula test, this one draws text and images, for which Qt needs a GUI application.
QTEST_MAIN(TestMotoreReport)
#include "tst_MotoreReport.moc"
