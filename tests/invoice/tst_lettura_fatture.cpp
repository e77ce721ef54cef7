/*
 * Checks the invoice reader from both of its entrances: LeggiFileFattura takes a path,
 * LeggiDatiFattura a name and bytes, and both return a list of DocumentoFattura. The tests compare
 * outcome, message, original bytes and parsed bodies, either with values written here or with a
 * second reading of the same invoice in another wrapping. Input comes from fixture files or from
 * Minima(), a small invoice that the data functions alter by text replacement. Amounts are
 * compared as whole cents. No state is kept between tests; each builds or reads its own input.
 */
#include <QTemporaryDir>
#include <QTest>

#include "invoice/LetturaFattura.h"
#include "support/SupportoFatture.h"

using Esito = DocumentoFattura::Esito;
// QTest::addColumn and QFETCH store values by meta type, so the enum has to be known to Qt's
// meta-type system before the tables below use it. The macro must stay outside the class and any
// namespace.
Q_DECLARE_METATYPE(DocumentoFattura::Esito)

// Reading invoice files: the fixtures, their encodings and envelopes, and damaged or hostile
// files, each refused whole with a message.
class TestLetturaFatture : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test finds these private slots by name. init() runs before every test function and again
    // for every data row, while a slot ending in _data is not a test itself: it fills the table
    // for the slot of the same name without the suffix.
    void init();
    void fixture_data();
    void fixture();
    void valoriFPR02();
    void rateConTermini();
    void codificheUguali();
    void busteComeContenuto();
    void bustaAlterata();
    void zipComeUnoPerUno();
    void danneggiati_data();
    void danneggiati();
    void fileGrande();
    void codifiche_data();
    void codifiche();
    void prefissi_data();
    void prefissi();
    void centesimi_data();
    void centesimi();
    void modalita();

  private:
    static QByteArray Minima(const QByteArray& corpoExtra = {});
};

void TestLetturaFatture::init() {
    // The four tests named here work on values built in memory, so they run without the fixture
    // folder. A new test of that kind must be added by its exact function name. The QByteArray
    // wrapper makes != compare the characters; two bare char pointers would compare addresses.
    if (QByteArray(QTest::currentTestFunction()) != "codifiche" &&
        QByteArray(QTest::currentTestFunction()) != "prefissi" &&
        QByteArray(QTest::currentTestFunction()) != "centesimi" &&
        QByteArray(QTest::currentTestFunction()) != "modalita") {
        RICHIEDI_FATTURE_PROVA();
    }
}

// A small invoice with one payment line; `corpoExtra` goes inside its body.
QByteArray TestLetturaFatture::Minima(const QByteArray& corpoExtra) {
    // Other tests edit this text by searching for exact pieces of it: "UTF-8", "Città",
    // "2024-04-30", "1234.56", the Numero element, the p: prefix and the single line break after
    // the prologue. QByteArray::replace does nothing when it finds no match, so a change here must
    // be carried to those calls, or their rows would test an unaltered invoice.
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<p:FatturaElettronica versione=\"FPR12\" "
               "xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\">"
               "<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici><IdFiscaleIVA>"
               "<IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice></IdFiscaleIVA><Anagrafica>"
               "<Denominazione>Città Srl</Denominazione></Anagrafica></DatiAnagrafici>"
               "</CedentePrestatore><CessionarioCommittente><DatiAnagrafici><CodiceFiscale>"
               "RSSMRA80A01H501U</CodiceFiscale><Anagrafica><Nome>Mario</Nome><Cognome>Rossi"
               "</Cognome></Anagrafica></DatiAnagrafici></CessionarioCommittente>"
               "</FatturaElettronicaHeader><FatturaElettronicaBody><DatiGenerali>"
               "<DatiGeneraliDocumento><TipoDocumento>TD01</TipoDocumento><Divisa>EUR</Divisa>"
               "<Data>2024-03-05</Data><Numero>7/A</Numero></DatiGeneraliDocumento>"
               "</DatiGenerali><DatiPagamento><CondizioniPagamento>TP02</CondizioniPagamento>"
               "<DettaglioPagamento><ModalitaPagamento>MP05</ModalitaPagamento>"
               "<DataScadenzaPagamento>2024-04-30</DataScadenzaPagamento><ImportoPagamento>"
               "1234.56</ImportoPagamento></DettaglioPagamento></DatiPagamento>") +
           corpoExtra + "</FatturaElettronicaBody></p:FatturaElettronica>";
}

// `numeri` and `righePagamento` run in parallel, one entry for each invoice body in file order. A
// list holding 0 means one body without payment lines, as in the signed files; an empty list means
// that no body was read at all.
void TestLetturaFatture::fixture_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Esito>("esito");
    QTest::addColumn<bool>("firmata");
    QTest::addColumn<QStringList>("numeri");
    QTest::addColumn<QList<int>>("righePagamento");
    QTest::newRow("FPR02") << "IT01234567890_FPR02.xml" << Esito::Letta << false
                           << QStringList{"123"} << QList<int>{1};
    QTest::newRow("FPA02") << "IT01234567890_FPA02.xml" << Esito::Letta << false
                           << QStringList{"123"} << QList<int>{1};
    QTest::newRow("rate") << "IT01234567890_FPR02_rate.xml" << Esito::Letta << false
                          << QStringList{"124"} << QList<int>{3};
    QTest::newRow("nota di credito") << "IT01234567890_FPR02_notadicredito.xml" << Esito::Letta
                                     << false << QStringList{"NC-7"} << QList<int>{1};
    // A batch file is still one document: its two invoices, numbers 3 and 4, are two bodies of the
    // same Fattura, with one payment line each.
    QTest::newRow("lotto UTF-8") << "IT02182030391_32.xml" << Esito::Letta << false
                                 << QStringList{"3", "4"} << QList<int>{1, 1};
    QTest::newRow("lotto Windows-1252") << "IT02182030391_32.windows-1252.xml" << Esito::Letta
                                        << false << QStringList{"3", "4"} << QList<int>{1, 1};
    QTest::newRow("busta DER") << "IT02182030391_31.xml.p7m" << Esito::Letta << true
                               << QStringList{"2"} << QList<int>{0};
    QTest::newRow("busta Base64") << "IT02182030391_31.Base64.xml.p7m" << Esito::Letta << true
                                  << QStringList{"2"} << QList<int>{0};
    QTest::newRow("busta Base64 CRLF") << "IT02182030391_31.Base64.CRLF.xml.p7m" << Esito::Letta
                                       << true << QStringList{"2"} << QList<int>{0};
    // `firmata` is expected false here although the file is an envelope: the flag is set for the
    // envelopes that were opened, not for one that was refused.
    QTest::newRow("busta alterata") << "IT02182030391_31_tampered.xml.p7m" << Esito::Rifiutata
                                    << false << QStringList{} << QList<int>{};
    // A simplified invoice counts as NonFattura, a file of another kind, and not as Rifiutata,
    // which the table keeps for the damaged envelope.
    QTest::newRow("semplificata") << "IT01234567890_FSM10.xml" << Esito::NonFattura << false
                                  << QStringList{} << QList<int>{};
}

void TestLetturaFatture::fixture() {
    QFETCH(QString, file);
    QFETCH(Esito, esito);
    QFETCH(bool, firmata);
    QFETCH(QStringList, numeri);
    QFETCH(QList<int>, righePagamento);
    const QList<DocumentoFattura> d = LeggiFileFattura(FatturaProva(file));
    QCOMPARE(d.size(), 1);
    QCOMPARE(d[0].esito, esito);
    QCOMPARE(d[0].nome, file);
    QCOMPARE(d[0].firmata, firmata);
    // The original must be the bytes on disk, so for a signed file it is the whole envelope and
    // not the XML inside, and it is kept for refused files too.
    QCOMPARE(d[0].originale, LeggiProva(file));
    // Holds in both directions: a file that was read has no message, and any other outcome must
    // give one.
    QCOMPARE(d[0].motivo.isEmpty(), esito == Esito::Letta);
    QStringList letti;
    QList<int> righe;
    for (const CorpoFattura& c : d[0].fattura.Corpi) {
        letti << c.Numero;
        righe << static_cast<int>(c.Pagamenti.size());
    }
    QCOMPARE(letti, numeri);
    QCOMPARE(righe, righePagamento);
}

void TestLetturaFatture::valoriFPR02() {
    const QList<DocumentoFattura> d = LeggiFileFattura(FatturaProva("IT01234567890_FPR02.xml"));
    QCOMPARE(d.size(), 1);
    const Fattura& f = d[0].fattura;
    QCOMPARE(f.Versione, QStringLiteral("FPR12"));
    QCOMPARE(f.Cedente.Denominazione, QStringLiteral("SOCIETA' ALPHA SRL"));
    QCOMPARE(f.Cedente.PartitaIva(), QStringLiteral("01234567890"));
    QCOMPARE(f.Cedente.Indirizzo, QStringLiteral("VIALE ROMA 543"));
    QCOMPARE(f.Cedente.Cap, QStringLiteral("07100"));
    QCOMPARE(f.Cedente.Comune, QStringLiteral("SASSARI"));
    QCOMPARE(f.Cedente.Provincia, QStringLiteral("SS"));
    QCOMPARE(f.Cessionario.NomeCompleto(), QStringLiteral("BETA GAMMA"));
    // This customer has a tax code but no VAT number, and the reader must not fill one from the
    // other. QCOMPARE treats a null and an empty QString as equal.
    QCOMPARE(f.Cessionario.PartitaIva(), QString());
    QCOMPARE(f.Cessionario.CodiceFiscale, QStringLiteral("09876543210"));
    QCOMPARE(f.Cessionario.Pec, QStringLiteral("betagamma@pec.it"));
    const CorpoFattura& c = f.Corpi.at(0);
    QCOMPARE(c.TipoDocumento, QStringLiteral("TD01"));
    QCOMPARE(c.Data, QDate(2014, 12, 18));
    QCOMPARE(c.Linee.size(), 4);
    // A line's total stays text as written, while the amounts of the VAT summaries and payments
    // below are integers in cents: 36.08 becomes 3608.
    QCOMPARE(c.Linee.at(2).PrezzoTotale, QStringLiteral("6.58"));
    QCOMPARE(c.Riepiloghi.size(), 1);
    QCOMPARE(c.Riepiloghi.at(0).Imponibile, 3608);
    QCOMPARE(c.Riepiloghi.at(0).Imposta, 794);
    // The sum is taxable amount plus tax: 3608 + 794 = 4402, that is 44.02.
    QCOMPARE(c.Totale(), 4402);  // no document total: the VAT summaries
    QCOMPARE(c.Pagamenti.at(0).ModalitaPagamento, QStringLiteral("MP01"));
    QCOMPARE(c.Pagamenti.at(0).DataScadenza, QDate(2015, 1, 30));
    QCOMPARE(c.Pagamenti.at(0).Importo, 3608);
}

void TestLetturaFatture::rateConTermini() {
    const QList<DocumentoFattura> d =
        LeggiFileFattura(FatturaProva("IT01234567890_FPR02_rate.xml"));
    // A reference into `d`, so `d` has to stay alive as long as `p` is used.
    const QList<DettaglioPagamento>& p = d.at(0).fattura.Corpi.at(0).Pagamenti;
    QCOMPARE(p.size(), 3);
    // In the XML the payment conditions stand beside the payment lines, not inside them; the
    // reader hands them over on the line itself.
    QCOMPARE(p[0].CondizioniPagamento, QStringLiteral("TP01"));
    QCOMPARE(p[0].DataScadenza, QDate(2015, 1, 31));
    // The three instalments are 1468 + 1467 + 1467 = 4402 cents, with the odd cent on the first.
    QCOMPARE(p[0].Importo, 1468);
    QCOMPARE(p[1].DataScadenza, QDate(2015, 2, 28));
    QCOMPARE(p[1].Importo, 1467);
    // The last instalment gives a reference date and a term of 90 days instead of a due date. The
    // reader passes both on and leaves DataScadenza invalid rather than working out a date.
    QVERIFY(!p[2].DataScadenza.isValid());
    QCOMPARE(p[2].DataRiferimentoTermini, QDate(2014, 12, 18));
    QCOMPARE(p[2].GiorniTermini, 90);
    QCOMPARE(p[2].Importo, 1467);
    QCOMPARE(p[2].ModalitaPagamento, QStringLiteral("MP05"));
}

void TestLetturaFatture::codificheUguali() {
    const QList<DocumentoFattura> utf8 = LeggiFileFattura(FatturaProva("IT02182030391_32.xml"));
    const QList<DocumentoFattura> cp1252 =
        LeggiFileFattura(FatturaProva("IT02182030391_32.windows-1252.xml"));
    // Compares the text form of both invoices, so a character decoded differently in either one
    // shows up. The fixed values after it keep two equally empty or wrong readings from passing as
    // equal.
    QCOMPARE(TestoFattura(cp1252.at(0).fattura), TestoFattura(utf8.at(0).fattura));
    QCOMPARE(utf8.at(0).fattura.Cessionario.NomeCompleto(), QStringLiteral("CIR 2000 snc"));
    QCOMPARE(utf8.at(0).fattura.Corpi.at(1).Pagamenti.at(0).Importo, 11986);
}

void TestLetturaFatture::busteComeContenuto() {
    // The content of the DER envelope, taken out by hand, read as a plain file.
    QString motivo;
    const std::optional<QByteArray> contenuto =
        ApriBustaFirmata(LeggiProva("IT02182030391_31.xml.p7m"), motivo);
    // QVERIFY2 returns from the test on failure, so `*contenuto` further down is reached only when
    // the optional holds a value.
    QVERIFY2(contenuto, qPrintable(motivo));
    QVERIFY(contenuto->contains("FatturaElettronica"));
    const QList<DocumentoFattura> semplice = LeggiDatiFattura(QStringLiteral("x.xml"), *contenuto);
    QCOMPARE(semplice.at(0).esito, Esito::Letta);
    // The same XML without its envelope is not marked as signed: the flag follows the wrapping and
    // not the content.
    QCOMPARE(semplice.at(0).firmata, false);
    const CorpoFattura& c = semplice.at(0).fattura.Corpi.at(0);
    QCOMPARE(c.Data, QDate(2018, 6, 8));
    QCOMPARE(c.Totale(), 12200);
    QVERIFY(c.Pagamenti.isEmpty());
    // The DER, Base64 and Base64 with CRLF forms wrap the same invoice, so each must give the same
    // text as the bare content.
    for (const char* busta : {"IT02182030391_31.xml.p7m", "IT02182030391_31.Base64.xml.p7m",
                              "IT02182030391_31.Base64.CRLF.xml.p7m"}) {
        const QList<DocumentoFattura> d = LeggiFileFattura(FatturaProva(QLatin1String(busta)));
        QCOMPARE(TestoFattura(d.at(0).fattura), TestoFattura(semplice.at(0).fattura));
    }
}

void TestLetturaFatture::bustaAlterata() {
    const QList<DocumentoFattura> d =
        LeggiFileFattura(FatturaProva("IT02182030391_31_tampered.xml.p7m"));
    QCOMPARE(d.at(0).esito, Esito::Rifiutata);
    // Only the stem is searched for, so the message may use any ending of the word.
    QVERIFY2(d.at(0).motivo.contains(QStringLiteral("alterat")), qPrintable(d.at(0).motivo));
    QVERIFY(d.at(0).fattura.Corpi.isEmpty());
    // The same envelope whose content is cut or changed anywhere is never read in part.
    const QByteArray der = LeggiProva("IT02182030391_31.xml.p7m");
    // Three places are tried: near the start, in the middle and near the end. XOR with 0x01 flips
    // one bit and so changes the byte whatever its value, and the fresh copy in each pass keeps it
    // to one altered byte at a time.
    for (const qsizetype dove : {qsizetype(100), der.size() / 2, der.size() - 300}) {
        QByteArray cambiata = der;
        cambiata[dove] = static_cast<char>(cambiata[dove] ^ 0x01);
        QString motivo;
        QVERIFY2(!ApriBustaFirmata(cambiata, motivo), qPrintable(QString::number(dove)));
        QVERIFY(!motivo.isEmpty());
    }
    QString motivo;
    QVERIFY(!ApriBustaFirmata(der.left(der.size() / 2), motivo));
}

void TestLetturaFatture::zipComeUnoPerUno() {
    const QStringList nomi =
        QDir(CartellaFattureProva())
            .entryList({QStringLiteral("*.xml"), QStringLiteral("*.p7m")}, QDir::Files, QDir::Name);
    // Matches the eleven files listed in fixture_data(). Without this check a missing or empty
    // folder would leave almost nothing to compare, and the test would still pass.
    QVERIFY(nomi.size() >= 11);
    QList<QPair<QString, QByteArray>> voci;
    QStringList attesi;
    // The name is passed separately because `nome` of a zipped document also carries the path
    // through the archive, while `nomeFile` is compared with the bare file name. Giving the
    // message and the invoice text in one arg() call fills %3 and %4 together, so a percent sign
    // in the message is not taken for a placeholder.
    auto riassunto = [](const QString& nome, const DocumentoFattura& d) {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(nome)
            .arg(int(d.esito))
            .arg(d.motivo, TestoFattura(d.fattura));
    };
    // Each file goes into the archive inside a folder and is also read alone for the expected
    // result. The documents must come back in the order of the entries.
    for (const QString& nome : nomi) {
        voci << qMakePair(QStringLiteral("fatture/") + nome, LeggiProva(nome));
        attesi << riassunto(nome, LeggiFileFattura(FatturaProva(nome)).at(0));
    }
    // A folder entry, skipped, and a .zip inside the .zip, read as well.
    const QString fpr02 = QStringLiteral("IT01234567890_FPR02.xml");
    voci << qMakePair(QStringLiteral("vuota/"), QByteArray());
    voci << qMakePair(QStringLiteral("dentro.zip"), CreaZip({{fpr02, LeggiProva(fpr02)}}));
    // The inner archive adds one more document, equal to the FPR02 one, and the folder entry adds
    // none. With 11 fixtures, 13 entries give 12 documents.
    attesi << attesi.at(nomi.indexOf(fpr02));
    const QList<DocumentoFattura> d = LeggiDatiFattura(QStringLiteral("lotto.zip"), CreaZip(voci));
    QStringList letti;
    for (const DocumentoFattura& x : d) {
        letti << riassunto(x.nomeFile, x);
    }
    QCOMPARE(letti, attesi);
    // The displayed name lists each container from the outside in, while the original bytes below
    // are those of the entry and not of the archive.
    QCOMPARE(d.at(0).nome, QStringLiteral("lotto.zip › fatture/") + nomi.at(0));
    QCOMPARE(d.at(0).originale, LeggiProva(nomi.at(0)));
    QCOMPARE(d.last().nome, QStringLiteral("lotto.zip › dentro.zip › ") + fpr02);
}

// `parola` is a piece of text the message must contain, so a row fails if the file is refused for
// a different reason. Each variant starts from a copy, because replace() changes its array in
// place.
void TestLetturaFatture::danneggiati_data() {
    QTest::addColumn<QByteArray>("dati");
    QTest::addColumn<Esito>("esito");
    QTest::addColumn<QString>("parola");
    const QByteArray minima = Minima();
    QTest::newRow("XML troncato") << minima.left(minima.size() / 2) << Esito::Rifiutata
                                  << "troncato";
    // 200 nested elements, all closed again, so the document is well formed and its depth is the
    // only reason to refuse it.
    QByteArray profonda;
    for (int i = 0; i < 200; ++i) {
        profonda += "<a>";
    }
    for (int i = 0; i < 200; ++i) {
        profonda += "</a>";
    }
    QTest::newRow("annidato") << Minima(profonda) << Esito::Rifiutata << "annidato";
    // Half a million open tags that are never closed, about 1.5 MB. A reader using one stack frame
    // per level could run out of stack here; it has to give up with an ordinary message.
    QByteArray moltoProfonda("<x>");
    for (int i = 0; i < 500000; ++i) {
        moltoProfonda += "<a>";
    }
    QTest::newRow("annidato e troncato") << moltoProfonda << Esito::Rifiutata << "XML";
    QTest::newRow("vuoto") << QByteArray() << Esito::NonFattura << "vuoto";
    QTest::newRow("testo") << QByteArray("buongiorno a tutti\n") << Esito::NonFattura
                           << "non è una fattura";
    QTest::newRow("PDF") << QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") << Esito::NonFattura
                         << "non è una fattura";
    QTest::newRow("altro XML") << QByteArray("<?xml version=\"1.0\"?><ordine/>")
                               << Esito::NonFattura << "<ordine>";
    // 30 February has the right shape for a date but does not exist, so checking the pattern alone
    // would let it through.
    QTest::newRow("data sbagliata")
        << QByteArray(minima).replace("2024-04-30", "2024-02-30") << Esito::Rifiutata << "data";
    QTest::newRow("importo sbagliato")
        << QByteArray(minima).replace("1234.56", "12,34") << Esito::Rifiutata << "importo";
    QTest::newRow("senza numero") << QByteArray(minima).replace("<Numero>7/A</Numero>", "")
                                  << Esito::Rifiutata << "numero";
    // Cuts from the opening body tag through the closing one. The 25 is the length of
    // "</FatturaElettronicaBody>", needed because indexOf gives the position where that tag
    // starts.
    QTest::newRow("senza corpo") << QByteArray(minima).replace(
                                        minima.mid(minima.indexOf("<FatturaElettronicaBody>"),
                                                   minima.indexOf("</FatturaElettronicaBody>") -
                                                       minima.indexOf("<FatturaElettronicaBody>") +
                                                       25),
                                        "")
                                 << Esito::Rifiutata << "documento";
    QTest::newRow("codifica ignota")
        << QByteArray(minima).replace("UTF-8", "EBCDIC-IT") << Esito::Rifiutata << "EBCDIC-IT";
    // In UTF-8 the byte E0 opens a three-byte sequence, but a space follows it here, so the
    // declared encoding does not fit the bytes. The reader must refuse and not put in a
    // replacement character.
    QTest::newRow("UTF-8 non valido")
        << QByteArray(minima).replace("Città", "Citt\xE0") << Esito::Rifiutata << "caratteri";
    // The document type declares an entity that points to a local file. The whole file must be
    // refused, so the entity's content never reaches an invoice field.
    QTest::newRow("entità esterna")
        << QByteArray(
               "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM "
               "\"file:///etc/passwd\">]><FatturaElettronica>&e;</FatturaElettronica>")
        << Esito::Rifiutata << "intestazione";
    const QByteArray der = LeggiProva("IT02182030391_31.xml.p7m");
    QTest::newRow("busta troncata") << der.left(der.size() - 700) << Esito::Rifiutata << "busta";
    QTest::newRow("busta senza senso")
        << QByteArray("\x30\x03\x02\x01\x01", 5) << Esito::Rifiutata << "busta";
    const QByteArray zip = CreaZip({{QStringLiteral("a.xml"), minima}});
    // A zip is located through the record at its very end, at least 22 bytes long, so losing the
    // last 30 bytes leaves the archive without it.
    QTest::newRow("zip troncato") << zip.left(zip.size() - 30) << Esito::Rifiutata << ".zip";
    // 100 MB of zeros packed into a few hundred kilobytes: stopped at the bound.
    QTest::newRow("bomba zip") << CreaZip({{QStringLiteral("bomba.xml"),
                                            QByteArray(100 * 1024 * 1024, '\0')}})
                               << Esito::Rifiutata << "troppo grande";
    // `zip` is already one level, and six more wraps make seven. One archive inside another is
    // still read, as zipComeUnoPerUno() shows; this depth is refused.
    QByteArray annidato = zip;
    for (int i = 0; i < 6; ++i) {
        annidato = CreaZip({{QStringLiteral("z.zip"), annidato}});
    }
    QTest::newRow("zip dentro zip dentro zip") << annidato << Esito::Rifiutata << "uno dentro";
}

void TestLetturaFatture::danneggiati() {
    QFETCH(QByteArray, dati);
    QFETCH(Esito, esito);
    QFETCH(QString, parola);
    // Every row is passed under the same .xml name, so envelopes and archives have to be
    // recognised from their bytes. A refusal still gives exactly one document, with no bodies in
    // it.
    const QList<DocumentoFattura> d = LeggiDatiFattura(QStringLiteral("prova.xml"), dati);
    QCOMPARE(d.size(), 1);
    QCOMPARE(d[0].esito, esito);
    QVERIFY2(d[0].motivo.contains(parola), qPrintable(d[0].motivo));
    QVERIFY(d[0].fattura.Corpi.isEmpty());
}

void TestLetturaFatture::fileGrande() {
    QTemporaryDir dir;
    const QString percorso = dir.filePath(QStringLiteral("grande.xml"));
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Each filler is an XML comment of 1 MiB plus 10 bytes, and 33 of them go between header and
    // body. The file stays a well-formed invoice of a little over 33 MiB, so only its size can be
    // the reason for refusing it.
    QByteArray riempitivo = "<!-- " + QByteArray(1024 * 1024, 'x') + " -->\n";
    f.write(Minima().left(Minima().indexOf("<FatturaElettronicaBody>")));
    for (int i = 0; i < 33; ++i) {
        f.write(riempitivo);
    }
    f.write(Minima().mid(Minima().indexOf("<FatturaElettronicaBody>")));
    // Closing flushes the buffered data; the reader opens the path on its own and could otherwise
    // see a shorter file.
    f.close();
    const QList<DocumentoFattura> d = LeggiFileFattura(percorso);
    QCOMPARE(d.at(0).esito, Esito::Rifiutata);
    QVERIFY2(d.at(0).motivo.contains(QStringLiteral("troppo grande")), qPrintable(d.at(0).motivo));
    QVERIFY(d.at(0).originale.isEmpty() || d.at(0).fattura.Corpi.isEmpty());
    // A path that does not exist also gives one refused document with a message, not an empty
    // list.
    const QList<DocumentoFattura> mancante = LeggiFileFattura(dir.filePath(QStringLiteral("no")));
    QCOMPARE(mancante.at(0).esito, Esito::Rifiutata);
    QCOMPARE(mancante.at(0).motivo, QStringLiteral("il file non esiste"));
}

void TestLetturaFatture::codifiche_data() {
    QTest::addColumn<QByteArray>("dati");
    const QByteArray minima = Minima();
    QTest::newRow("UTF-8") << minima;
    QTest::newRow("UTF-8 con BOM") << "\xEF\xBB\xBF" + minima;
    // Both the declared name and the byte change, so they agree with each other. The letter à is
    // E0 in Windows-1252 and in ISO-8859-1.
    QTest::newRow("Windows-1252")
        << QByteArray(minima).replace("UTF-8", "windows-1252").replace("Città", "Citt\xE0");
    QTest::newRow("ISO-8859-1")
        << QByteArray(minima).replace("UTF-8", "ISO-8859-1").replace("Città", "Citt\xE0");
    // Drops everything up to the first line break, which is just the XML declaration. With neither
    // declaration nor BOM, XML is read as UTF-8.
    QTest::newRow("senza prologo") << minima.mid(minima.indexOf('\n') + 1);
    const QString testo = QString::fromUtf8(minima);
    // The BOM FF FE stands for little-endian, while utf16() gives units in the machine's own
    // order, so the row fits little-endian machines. The size counts 16-bit units, hence the
    // doubling. The prologue inside still says UTF-8, so the BOM has to win over it.
    QByteArray utf16("\xFF\xFE");
    utf16 += QByteArray(reinterpret_cast<const char*>(testo.utf16()), testo.size() * 2);
    QTest::newRow("UTF-16 con BOM") << utf16;
}

void TestLetturaFatture::codifiche() {
    QFETCH(QByteArray, dati);
    const QList<DocumentoFattura> d = LeggiDatiFattura(QStringLiteral("x.xml"), dati);
    QCOMPARE(d.at(0).esito, Esito::Letta);
    QCOMPARE(d.at(0).fattura.Cedente.Denominazione, QStringLiteral("Città Srl"));
    QCOMPARE(d.at(0).fattura.Cessionario.NomeCompleto(), QStringLiteral("Mario Rossi"));
    QCOMPARE(d.at(0).fattura.Corpi.at(0).Pagamenti.at(0).Importo, 123456);
}

void TestLetturaFatture::prefissi_data() {
    QTest::addColumn<QByteArray>("dati");
    const QByteArray minima = Minima();
    QTest::newRow("p:") << minima;
    QTest::newRow("ns3:") << QByteArray(minima).replace("p:", "ns3:");
    // Turning xmlns:p into a plain xmlns makes it the default namespace, so the elements keep
    // their namespace without any prefix.
    QTest::newRow("nessuno") << QByteArray(minima)
                                    .replace("<p:", "<")
                                    .replace("</p:", "</")
                                    .replace("xmlns:p=", "xmlns=");
    // The order matters: every "<" first gets q:, then the later steps repair what that broke.
    // "</p:FatturaElettronica>" goes through "<q:/p:" and "</q:p:" to end as
    // "</q:FatturaElettronica>", and "<q:?xml" goes back to "<?xml".
    QTest::newRow("su ogni elemento") << QByteArray(minima)
                                             .replace("<", "<q:")
                                             .replace("<q:/", "</q:")
                                             .replace("<q:?", "<?")
                                             .replace("<q:p:", "<q:")
                                             .replace("</q:p:", "</q:")
                                             .replace("xmlns:p=", "xmlns:q=");
}

void TestLetturaFatture::prefissi() {
    QFETCH(QByteArray, dati);
    const QList<DocumentoFattura> d = LeggiDatiFattura(QStringLiteral("x.xml"), dati);
    QVERIFY2(d.at(0).esito == Esito::Letta, qPrintable(d.at(0).motivo));
    QCOMPARE(d.at(0).fattura.Corpi.at(0).Numero, QStringLiteral("7/A"));
    QCOMPARE(d.at(0).fattura.Corpi.at(0).Pagamenti.at(0).DataScadenza, QDate(2024, 4, 30));
}

void TestLetturaFatture::centesimi_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<qint64>("attesi");
    QTest::addColumn<bool>("valido");
    QTest::newRow("due decimali") << "36.08" << qint64(3608) << true;
    QTest::newRow("negativo") << "-1.71" << qint64(-171) << true;
    QTest::newRow("intero") << "120" << qint64(12000) << true;
    QTest::newRow("un decimale") << "0.5" << qint64(50) << true;
    // Halves round away from zero: 2.345 gives 235 and -2.345 gives -235. Digits past the third do
    // not add up to a second rounding, so 2.34499999 stays at 234.
    QTest::newRow("arrotondato su") << "2.345" << qint64(235) << true;
    QTest::newRow("arrotondato giù") << "2.34499999" << qint64(234) << true;
    QTest::newRow("negativo arrotondato") << "-2.345" << qint64(-235) << true;
    QTest::newRow("grande") << "99999999999.99" << qint64(9999999999999) << true;
    // Only a point separates decimals. A comma, an exponent, a stray letter or empty text gives no
    // value, which is different from zero; the 0 in these rows is never compared.
    QTest::newRow("virgola") << "1,50" << qint64(0) << false;
    QTest::newRow("vuoto") << "" << qint64(0) << false;
    QTest::newRow("lettere") << "12a" << qint64(0) << false;
    QTest::newRow("esponente") << "1e3" << qint64(0) << false;
}

void TestLetturaFatture::centesimi() {
    QFETCH(QString, testo);
    QFETCH(qint64, attesi);
    QFETCH(bool, valido);
    const std::optional<qint64> c = LeggiCentesimi(testo);
    QCOMPARE(c.has_value(), valido);
    // Reading an empty optional is undefined behaviour, so the amount is compared only in the rows
    // that expect one.
    if (valido) {
        QCOMPARE(*c, attesi);
    }
}

void TestLetturaFatture::modalita() {
    const QList<QPair<const char*, const char*>> casi{
        {"MP01", "contanti"},
        {"MP02", "assegno"},
        {"MP05", "bonifico"},
        {"MP08", "carta di pagamento"},
        {"MP12", "RIBA"},
        {"MP19", "SEPA Direct Debit"},
        {"MP23", "PagoPA"},
        {"mp05", "bonifico"},
        // A code the format does not have stays as written, never guessed at.
        {"MP24", "MP24"},
        {"MP00", "MP00"},
        {"bonifico", "bonifico"}};
    // Codes match in either case, as the mp05 row shows, and text that is not a known code comes
    // back unchanged. The pairs share one test without row names, so the first mismatch ends the
    // loop.
    for (const auto& [codice, nome] : casi) {
        QCOMPARE(NomeModalitaPagamento(QLatin1String(codice)), QString::fromUtf8(nome));
    }
}

// Creates a main() with QCoreApplication, so the tests run without a display. The .moc include
// after it is needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLetturaFatture)
#include "tst_lettura_fatture.moc"
