/*
 * Tests the import without windows: PreparaImportazione reads the files into a PianoImportazione,
 * EseguiImportazione writes that plan and returns a RiepilogoImportazione, and the helper Importa
 * runs the two in a row. The company's VAT number or tax code has to be in Configurazioni before
 * the plan is made, since it decides whether an invoice is money in, money out or someone else's.
 * Movimenti and Contenuto turn the archive into lists of text, so comparing a list taken before
 * with one taken after shows what an import added or left behind. Failures are forced with a
 * unique index, a full disk and a lock held by another copy. The last slot repeats the main cases
 * through the command line.
 */
#include <QTemporaryDir>
#include <QTest>

#include "archive/ControlloStruttura.h"
#include "invoice/ImportazioneFatture.h"
#include "support/ArchivioTemporaneo.h"
#include "support/FileSystemPieno.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"
#include "support/SupportoFatture.h"

// The import of electronic invoices into an archive: the movements of every fixture from both
// sides, the cards, the duplicates, the kept files, and a failure half-way through one file.
class TestImportazioneFatture : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void movimenti_data();
    void movimenti();
    void senzaIdentita();
    void aziendaEstranea();
    void secondaImportazioneNonAggiunge();
    void zipComeUnoPerUno();
    void anteprimaComeImportazione();
    void guastoAMetaNonLasciaNulla();
    void discoPienoNonLasciaNulla();
    void archivioOccupato();
    void schedeCreateECompletate();
    void fileConservato();
    void rigaDiComando();

  private:
    static void Configura(const ArchivioTemporaneo& t, const QString& piva, const QString& cf = {});
    static QStringList Movimenti(const ArchivioTemporaneo& t);
    static QStringList Contenuto(const ArchivioTemporaneo& t);
    static RiepilogoImportazione Importa(ArchivioTemporaneo& t, const QStringList& file,
                                         bool aggiorna = false, PianoImportazione* piano = nullptr);
    static QStringList Tutte();
};

void TestImportazioneFatture::init() {
    RICHIEDI_FATTURE_PROVA();
}

void TestImportazioneFatture::Configura(const ArchivioTemporaneo& t, const QString& piva,
                                        const QString& cf) {
    // The old row goes first, so a test can change the company's identity half-way and still have
    // one configuration. Either of the two codes can be left empty.
    t.Esegui(QStringLiteral("DELETE FROM Configurazioni"));
    t.Esegui(QStringLiteral("INSERT INTO Configurazioni (RagSociale, Piva, CodiceFiscale) "
                            "VALUES ('Noi', ?, ?)"),
             {piva, cf});
}

QStringList TestImportazioneFatture::Movimenti(const ArchivioTemporaneo& t) {
    QStringList righe;
    // Ordered by key, that is by the order of writing, so the lists also check the sequence of
    // files and instalments.
    for (const QVariantList& r :
         t.Righe(QStringLiteral("SELECT DataScadenza, Descrizione, CliFor, Riferimento, "
                                "ModalitaPagamento, Pagamento, Incasso, Stato, Chiuso FROM "
                                "TabellaMovimenti ORDER BY Indice"))) {
        // All nine values go into one arg call, so a percent sign inside a description can't be
        // taken for a marker. The amounts use the shortest text that gives back the same double:
        // 36.08 prints as "36.08", while a value off in its last bits would print a long tail and
        // fail the comparison.
        righe << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                     .arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(),
                          r[4].toString(),
                          QString::number(r[5].toDouble(), 'g', QLocale::FloatingPointShortest),
                          QString::number(r[6].toDouble(), 'g', QLocale::FloatingPointShortest),
                          r[7].toString(), r[8].toString());
    }
    return righe;
}

// Everything the import writes, without the keys.
QStringList TestImportazioneFatture::Contenuto(const ArchivioTemporaneo& t) {
    QStringList tutto = Movimenti(t);
    // Cards are sorted by name, so the order in which they were created doesn't affect the
    // comparison.
    for (const QVariantList& r : t.Righe(QStringLiteral(
             "SELECT RagioneSociale, Indirizzo, Cap, Citta, Provincia, PIva, CodiceFiscale, "
             "Telefono, Email, Iban FROM TabellaCliFor ORDER BY RagioneSociale"))) {
        QStringList campi;
        for (const QVariant& v : r) {
            campi << v.toString();
        }
        tutto << campi.join(QLatin1Char('|'));
    }
    for (const QVariantList& r : t.Righe(
             QStringLiteral("SELECT PIva, CodiceFiscale, Numero, Data, TipoDocumento, Corpo FROM "
                            "TabellaFattureImportate ORDER BY Indice"))) {
        QStringList campi;
        for (const QVariant& v : r) {
            campi << v.toString();
        }
        tutto << campi.join(QLatin1Char('|'));
    }
    // The kept files are summed up as their number and total size, not byte by byte. coalesce
    // gives "0 0" for an empty table; without it the NULL sum would turn the whole text into NULL.
    tutto << t.Valore(QStringLiteral("SELECT count(*) || ' ' || coalesce(sum(Dimensione), 0) "
                                     "FROM TabellaAllegati"))
                 .toString();
    tutto << t.Valore(QStringLiteral("SELECT count(*) FROM TabellaAllegatiMovimenti")).toString();
    return tutto;
}

// Prepares and then writes the given files, as a user who says yes would; aggiorna is the answer
// to the question on differing card fields.
RiepilogoImportazione TestImportazioneFatture::Importa(ArchivioTemporaneo& t,
                                                       const QStringList& file, bool aggiorna,
                                                       PianoImportazione* piano) {
    PianoImportazione p;
    QStringList percorsi;
    for (const QString& f : file) {
        // A bare name is looked up among the fixtures; an absolute path, such as that of the zip
        // built by a test, is used as it is.
        percorsi << (QDir::isAbsolutePath(f) ? f : FatturaProva(f));
    }
    const ErroreDB e = PreparaImportazione(t.c, percorsi, p);
    // A failed preparation is only printed and the plan goes on to be executed, so the slots judge
    // the outcome from the summary and the archive.
    if (!e.ok()) {
        qWarning("%s", qPrintable(e.descrizione));
    }
    // Copied before the import runs, so the caller sees the plan as the preview would have shown
    // it. The whole plan is replaced, so the same variable can serve several calls.
    if (piano) {
        *piano = p;
    }
    return EseguiImportazione(t.c, p, aggiorna);
}

QStringList TestImportazioneFatture::Tutte() {
    // Sorted by name, which fixes the order of import: FPA02 comes before the FPR02 files, and
    // zipComeUnoPerUno needs the same order in both of its archives.
    return QDir(CartellaFattureProva())
        .entryList({QStringLiteral("*.xml"), QStringLiteral("*.p7m")}, QDir::Files, QDir::Name);
}

void TestImportazioneFatture::movimenti_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("piva");
    QTest::addColumn<QString>("cf");
    QTest::addColumn<QStringList>("attesi");
    // The markers are the other party, the payment and the receipt. For the supplier,
    // fpr.arg("BETA GAMMA", "0", "36.08") ends in "|0|36.08||0": nothing to pay, 36.08 to receive,
    // an empty Stato and Chiuso at 0. For the customer the two amounts change places.
    const QString fpr = QStringLiteral("Fatt. 123 del 18/12/2014|%1|123|contanti|%2|%3||0");
    QTest::newRow("FPR02, fornitore")
        << "IT01234567890_FPR02.xml"
        << "01234567890"
        << "" << QStringList{"2015-01-30|" + fpr.arg("BETA GAMMA", "0", "36.08")};
    // The customer is known in the invoice by its tax code, so the number typed in the VAT field
    // has to be compared with that one too.
    QTest::newRow("FPR02, cliente (il suo codice fiscale come partita IVA)")
        << "IT01234567890_FPR02.xml"
        << "09876543210"
        << "" << QStringList{"2015-01-30|" + fpr.arg("SOCIETA' ALPHA SRL", "36.08", "0")};
    // The country prefix and the space must not keep the number from matching.
    QTest::newRow("FPR02, partita IVA scritta con IT")
        << "IT01234567890_FPR02.xml"
        << "IT 01234567890"
        << "" << QStringList{"2015-01-30|" + fpr.arg("BETA GAMMA", "0", "36.08")};
    QTest::newRow("FPA02, fornitore")
        << "IT01234567890_FPA02.xml"
        << "01234567890"
        << "" << QStringList{"2015-01-30|" + fpr.arg("AMMINISTRAZIONE BETA", "0", "36.08")};
    // With an empty VAT number the tax code alone is enough to recognise the company.
    QTest::newRow("FPA02, cliente per codice fiscale")
        << "IT01234567890_FPA02.xml"
        << ""
        << "09876543210"
        << QStringList{"2015-01-30|" + fpr.arg("SOCIETA' ALPHA SRL", "36.08", "0")};
    // One invoice gives three movements that share the reference 124 and differ in date,
    // instalment number and payment method. The amounts 14.68, 14.67 and 14.67 add up to 44.02.
    const QString rata = QStringLiteral("%1|Fatt. 124 del 18/12/2014 rata %2/3|%3|124|%4|%5|%6||0");
    QTest::newRow("rate, fornitore")
        << "IT01234567890_FPR02_rate.xml"
        << "01234567890"
        << ""
        << QStringList{rata.arg("2015-01-31", "1", "BETA GAMMA", "RIBA", "0", "14.68"),
                       rata.arg("2015-02-28", "2", "BETA GAMMA", "RIBA", "0", "14.67"),
                       rata.arg("2015-03-18", "3", "BETA GAMMA", "bonifico", "0", "14.67")};
    QTest::newRow("rate, cliente")
        << "IT01234567890_FPR02_rate.xml"
        << "09876543210"
        << ""
        << QStringList{rata.arg("2015-01-31", "1", "SOCIETA' ALPHA SRL", "RIBA", "14.68", "0"),
                       rata.arg("2015-02-28", "2", "SOCIETA' ALPHA SRL", "RIBA", "14.67", "0"),
                       rata.arg("2015-03-18", "3", "SOCIETA' ALPHA SRL", "bonifico", "14.67", "0")};
    // A credit note turns the sides round: the supplier pays the 36.08 back and the customer
    // receives it.
    const QString nc =
        QStringLiteral("2015-01-30|Fatt. NC-7 del 18/12/2014|%1|NC-7|contanti|%2|%3||0");
    QTest::newRow("nota di credito, fornitore: la restituisce")
        << "IT01234567890_FPR02_notadicredito.xml"
        << "01234567890"
        << "" << QStringList{nc.arg("BETA GAMMA", "36.08", "0")};
    QTest::newRow("nota di credito, cliente: la incassa")
        << "IT01234567890_FPR02_notadicredito.xml"
        << "09876543210"
        << "" << QStringList{nc.arg("SOCIETA' ALPHA SRL", "0", "36.08")};
    // A lot is one file with two invoices in it, and each gives a movement of its own. %1 stands
    // twice in the pattern, and arg fills both places with the number.
    const QString lotto =
        QStringLiteral("2017-02-28|Fatt. %1 del 27/01/2017|%2|%1|bonifico|%3|%4||0");
    const QStringList lottoFornitore{lotto.arg("3", "CIR 2000 snc", "0", "119.86"),
                                     lotto.arg("4", "CIR 2000 snc", "0", "119.86")};
    QTest::newRow("lotto UTF-8, fornitore") << "IT02182030391_32.xml"
                                            << "12345678901"
                                            << "" << lottoFornitore;
    // Compared with the same list as the UTF-8 file, so reading the other encoding must not change
    // a letter.
    QTest::newRow("lotto Windows-1252, fornitore") << "IT02182030391_32.windows-1252.xml"
                                                   << "12345678901"
                                                   << "" << lottoFornitore;
    QTest::newRow("lotto, fornitore per codice fiscale") << "IT02182030391_32.xml"
                                                         << ""
                                                         << "02182030391" << lottoFornitore;
    QTest::newRow("lotto Windows-1252, cliente")
        << "IT02182030391_32.windows-1252.xml"
        << "01180680397"
        << ""
        << QStringList{lotto.arg("3", "Azienda di esempio", "119.86", "0"),
                       lotto.arg("4", "Azienda di esempio", "119.86", "0")};
    // The same signed invoice comes in three forms of envelope, and each must give the same
    // movement. The amount reads "122" and not "122.00" because Movimenti prints the shortest
    // form.
    const QString busta = QStringLiteral("2018-06-08|Fatt. 2 del 08/06/2018|%1|2||%2|%3||0");
    for (const char* f : {"IT02182030391_31.xml.p7m", "IT02182030391_31.Base64.xml.p7m",
                          "IT02182030391_31.Base64.CRLF.xml.p7m"}) {
        // Each row takes its name from the file, so a failure tells which form of envelope and
        // which side went wrong.
        QTest::addRow("%s, fornitore", f)
            << f << "02182030391"
            << "" << QStringList{busta.arg("CIR 2000 snc", "0", "122")};
        QTest::addRow("%s, cliente", f)
            << f << "01180680397"
            << "" << QStringList{busta.arg("Azienda di esempio", "122", "0")};
    }
}

void TestImportazioneFatture::movimenti() {
    QFETCH(QString, file);
    QFETCH(QString, piva);
    QFETCH(QString, cf);
    QFETCH(QStringList, attesi);
    ArchivioTemporaneo t;
    Configura(t, piva, cf);
    PianoImportazione piano;
    const RiepilogoImportazione r = Importa(t, {file}, false, &piano);
    // The plan, the archive and the summary must agree on the number of movements.
    QCOMPARE(piano.MovimentiDaCreare(), attesi.size());
    QCOMPARE(Movimenti(t), attesi);
    QCOMPARE(r.movimenti, attesi.size());
    QCOMPARE(r.rifiutati, 0);
    QVERIFY(!r.HaRifiuti());
    // Amounts to the cent: the value stored is the double nearest to the decimal of the file,
    // which its shortest text above shows.
    for (const QVariantList& riga :
         t.Righe(QStringLiteral("SELECT Pagamento + Incasso FROM TabellaMovimenti"))) {
        // In these movements one of the two amounts is zero, so the sum is the amount itself.
        // Going through whole cents has to give back the same double: 36.08 becomes 3608 and then
        // 36.08 again, while a remainder from arithmetic would not survive.
        const double v = riga[0].toDouble();
        QCOMPARE(v, static_cast<double>(qRound64(v * 100)) / 100.0);
    }
}

void TestImportazioneFatture::senzaIdentita() {
    ArchivioTemporaneo t;
    // Spaces alone count as no VAT number.
    Configura(t, QStringLiteral("  "), QString());
    PianoImportazione piano;
    const RiepilogoImportazione r =
        Importa(t, {QStringLiteral("IT01234567890_FPR02.xml")}, false, &piano);
    QVERIFY(piano.problemaConfigurazione.contains(QStringLiteral("partita IVA")));
    QCOMPARE(r.movimenti, 0);
    // An import stopped by the configuration counts as a refusal, so the caller doesn't take zero
    // movements for a success.
    QVERIFY(r.HaRifiuti());
    QCOMPARE(Movimenti(t), QStringList());
    // No configuration row at all: the same.
    t.Esegui(QStringLiteral("DELETE FROM Configurazioni"));
    Importa(t, {QStringLiteral("IT01234567890_FPR02.xml")}, false, &piano);
    QVERIFY(!piano.problemaConfigurazione.isEmpty());
    // The cards must stay untouched as well: without an identity there is no telling which party
    // is the other one.
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor")).toInt(), 0);
}

void TestImportazioneFatture::aziendaEstranea() {
    ArchivioTemporaneo t;
    // This number belongs to neither party of the invoice, so the file is refused instead of being
    // booked on a guessed side.
    Configura(t, QStringLiteral("11111111111"));
    PianoImportazione piano;
    const RiepilogoImportazione r =
        Importa(t, {QStringLiteral("IT01234567890_FPR02.xml")}, false, &piano);
    QCOMPARE(piano.file.at(0).stato, FileFattureDaImportare::Stato::Rifiutato);
    // The reason names the supplier, so the user can tell whose invoice was picked by mistake.
    QVERIFY2(piano.file.at(0).motivo.contains(QStringLiteral("SOCIETA' ALPHA SRL")),
             qPrintable(piano.file.at(0).motivo));
    QCOMPARE(r.rifiutati, 1);
    QCOMPARE(Movimenti(t), QStringList());
}

void TestImportazioneFatture::secondaImportazioneNonAggiunge() {
    ArchivioTemporaneo t;
    Configura(t, QStringLiteral("01234567890"));
    // The order matters: FPR02 comes first, so it is FPA02, at index 1, that counts as the
    // duplicate.
    const QStringList file{QStringLiteral("IT01234567890_FPR02.xml"),
                           QStringLiteral("IT01234567890_FPA02.xml"),
                           QStringLiteral("IT01234567890_FPR02_rate.xml"),
                           QStringLiteral("IT01234567890_FPR02_notadicredito.xml")};
    PianoImportazione piano;
    const RiepilogoImportazione prima = Importa(t, file, false, &piano);
    // FPA02 is the same invoice as FPR02 (same customer's tax code, number, date and type).
    QVERIFY(piano.file.at(1).voci.at(0).duplicato);
    QCOMPARE(piano.file.at(1).stato, FileFattureDaImportare::Stato::Duplicato);
    // Three invoices are written, with 1 + 3 + 1 = 5 movements. FPR02 was not yet in the archive
    // when the plan was made, so the duplicate had to be found among the plan's own files.
    QCOMPARE(prima.fatture, 3);
    QCOMPARE(prima.movimenti, 5);
    QCOMPARE(prima.duplicati, 1);
    const QStringList dopoPrima = Contenuto(t);
    const RiepilogoImportazione seconda = Importa(t, file, false, &piano);
    QCOMPARE(seconda.fatture, 0);
    QCOMPARE(seconda.movimenti, 0);
    // Now all four are duplicates, found through the archive this time, FPA02 included.
    QCOMPARE(seconda.duplicati, 4);
    QCOMPARE(piano.MovimentiDaCreare(), 0);
    QVERIFY(TestoRiepilogo(seconda).contains(QStringLiteral("Fatture già importate, saltate: 4")));
    QVERIFY(TestoRiepilogo(seconda).contains(
        QStringLiteral("IT01234567890_FPR02_rate.xml: già importata, saltata")));
    // Cards, register, kept files and links have to stay the same too, not the movements alone.
    QCOMPARE(Contenuto(t), dopoPrima);
}

void TestImportazioneFatture::zipComeUnoPerUno() {
    QTemporaryDir dir;
    QList<QPair<QString, QByteArray>> voci;
    for (const QString& nome : Tutte()) {
        // The entries go into the zip in the order in which the files are imported one by one;
        // Contenuto lists movements in the order of writing, so another order would show as a
        // difference.
        voci << qMakePair(nome, LeggiProva(nome));
    }
    const QString zip = dir.filePath(QStringLiteral("fatture.zip"));
    QVERIFY(ScriviFile(zip, CreaZip(voci)));
    // Two companies, so that both of them find invoices of their own among the fixtures while the
    // others are refused, in the zip as well as one by one.
    for (const QString& piva : {QStringLiteral("01234567890"), QStringLiteral("01180680397")}) {
        ArchivioTemporaneo unoPerUno;
        ArchivioTemporaneo insieme;
        Configura(unoPerUno, piva);
        Configura(insieme, piva);
        RiepilogoImportazione somma;
        for (const QString& nome : Tutte()) {
            // Each file is planned only after the one before it has been written, while the zip is
            // planned as a whole. Duplicates and new cards must come out the same either way.
            const RiepilogoImportazione r = Importa(unoPerUno, {nome});
            somma.fatture += r.fatture;
            somma.rifiutati += r.rifiutati;
            somma.nonFatture += r.nonFatture;
        }
        const RiepilogoImportazione r = Importa(insieme, {zip});
        // Contenuto includes the number and size of the kept files, so each entry has to be stored
        // by itself and not as the zip that brought it.
        QCOMPARE(Contenuto(insieme), Contenuto(unoPerUno));
        QCOMPARE(r.fatture, somma.fatture);
        QCOMPARE(r.rifiutati, somma.rifiutati);
        QCOMPARE(r.nonFatture, 1);
        // Without this, two archives left empty by refusals would be equal and the test would pass
        // for nothing.
        QVERIFY(r.fatture > 0);
    }
}

// What the preview promises is what the import writes, also when an earlier file of the same
// import creates the card a later one names (FPA02's customer, with FPR02's tax code).
void TestImportazioneFatture::anteprimaComeImportazione() {
    for (const QString& piva : {QStringLiteral("01234567890"), QStringLiteral("09876543210")}) {
        ArchivioTemporaneo t;
        Configura(t, piva);
        PianoImportazione piano;
        // All the fixtures go into a single plan, so it also holds duplicates and files refused
        // for this company.
        Importa(t, Tutte(), false, &piano);
        QStringList promessi;
        for (const FileFattureDaImportare& f : piano.file) {
            for (const VoceFattura& v : f.voci) {
                for (const MovimentoFattura& m : v.movimenti) {
                    // A duplicate stays in the plan for the preview to show, but its movements are
                    // not written, so they are not promised either.
                    if (!v.duplicato) {
                        // The plan holds amounts in whole cents: 3608 becomes 36.08, the form
                        // Movimenti reads from the archive. The first call fills %1 to %5
                        // together, and the next two take %6 and %7, the lowest markers left.
                        promessi << QStringLiteral("%1|%2|%3|%4|%5|%6|%7||0")
                                        .arg(m.DataScadenza.toString(Qt::ISODate), m.Descrizione,
                                             m.CliFor, m.Riferimento, m.ModalitaPagamento)
                                        .arg(static_cast<double>(m.Pagamento) / 100.0)
                                        .arg(static_cast<double>(m.Incasso) / 100.0);
                    }
                }
            }
        }
        QCOMPARE(Movimenti(t), promessi);
        // Every movement has to name the same card. For the supplier, the later invoices to BETA
        // GAMMA belong to the card that FPA02 created for that tax code, not to a second one under
        // their own name.
        QCOMPARE(
            t.Valore(QStringLiteral("SELECT count(DISTINCT CliFor) FROM TabellaMovimenti")).toInt(),
            1);
    }
}

void TestImportazioneFatture::guastoAMetaNonLasciaNulla() {
    ArchivioTemporaneo t;
    Configura(t, QStringLiteral("01234567890"));
    // An earlier movement shows that undoing the failed file leaves alone what was there before.
    t.AggiungiMovimento(QStringLiteral("2024-01-01"), QStringLiteral("già qui"),
                        QStringLiteral("Rossi"), 10, 0);
    // The engine refuses the second instalment, after the card, the kept file and the first
    // instalment have been written in the same transaction: the three share one reference.
    t.Esegui(QStringLiteral("CREATE UNIQUE INDEX guasto ON TabellaMovimenti (Riferimento)"));
    // Taken after the index is in place and before the import, so it holds just the movement
    // already there, its reference being unlike the others.
    const QStringList prima = Contenuto(t);
    // The file that fails comes first, so the second also shows that a failure doesn't stop the
    // files after it.
    const RiepilogoImportazione r = Importa(t, {QStringLiteral("IT01234567890_FPR02_rate.xml"),
                                                QStringLiteral("IT01234567890_FPR02.xml")});
    QCOMPARE(r.rifiutati, 1);
    QVERIFY(r.HaRifiuti());
    QVERIFY2(
        r.righe.at(0).startsWith(QStringLiteral("IT01234567890_FPR02_rate.xml: non importato")),
        qPrintable(r.righe.at(0)));
    // The other file is a transaction of its own.
    QCOMPARE(r.fatture, 1);
    // From here the traces of the second file, which was rightly imported, are taken away by hand
    // so that the archive can be compared with prima. Only the movement with reference 123 is
    // deleted: a first instalment left over from the failed file has reference 124 and would show
    // up.
    t.Esegui(QStringLiteral("DROP INDEX guasto"));
    t.Esegui(QStringLiteral("DELETE FROM TabellaMovimenti WHERE Riferimento = '123'"));
    t.Esegui(QStringLiteral("DELETE FROM TabellaCliFor WHERE RagioneSociale = 'BETA GAMMA'"));
    t.Esegui(QStringLiteral("DELETE FROM TabellaFattureImportate"));
    t.Esegui(QStringLiteral("DELETE FROM TabellaAllegati"));
    t.Esegui(QStringLiteral("DELETE FROM TabellaAllegatiMovimenti"));
    QCOMPARE(Contenuto(t), prima);
    // Once the engine accepts it, the same file is imported whole.
    QCOMPARE(Importa(t, {QStringLiteral("IT01234567890_FPR02_rate.xml")}).movimenti, 3);
}

void TestImportazioneFatture::discoPienoNonLasciaNulla() {
    SOLO_SU_FILE("il disco pieno è quello della cartella dell'archivio");
    FileSystemPieno fs;
    RICHIEDI_FILE_SYSTEM_PIENO(fs);
    // The temporary archive starts without its file, so that CreaDB can make it on the small file
    // system instead of the usual place.
    ArchivioTemporaneo t(false);
    t.c.PercorsoArchivio = fs.Percorso(QStringLiteral("Archivio.mdb"));
    QVERIFY(CreaDB(t.c, {}, false).errore.ok());
    // The configuration and the first reading must come before Riempi, because after it the
    // archive has no room left to write in.
    Configura(t, QStringLiteral("12345678901"));
    const QStringList prima = Contenuto(t);
    fs.Riempi();
    const RiepilogoImportazione r = Importa(t, {QStringLiteral("IT02182030391_32.xml")});
    QCOMPARE(r.rifiutati, 1);
    QCOMPARE(r.movimenti, 0);
    QVERIFY2(r.righe.at(0).contains(QStringLiteral("non importato")), qPrintable(r.righe.at(0)));
    // A write that fails for lack of space must be undone entirely, without half a lot or a card
    // on its own.
    QCOMPARE(Contenuto(t), prima);
}

void TestImportazioneFatture::archivioOccupato() {
    ArchivioTemporaneo t;
    Configura(t, QStringLiteral("01234567890"));
    PianoImportazione piano;
    // The plan is made while the archive is free, so the lock below meets the writing and not the
    // reading.
    QVERIFY(
        PreparaImportazione(t.c, {FatturaProva(QStringLiteral("IT01234567890_FPR02.xml"))}, piano)
            .ok());
    {
        // Another copy holds the archive for longer than the import waits: told, nothing written.
        BloccoArchivio altra(t.Percorso());
        // Makes sure that the lock is really held; otherwise an import that went through would say
        // nothing about waiting.
        QVERIFY(altra.Bloccato());
        const RiepilogoImportazione r = EseguiImportazione(t.c, piano, false);
        QCOMPARE(r.rifiutati, 1);
        // At least one wait was counted, so the import tried again for a while before giving up.
        QVERIFY(t.attese > 0);
        QVERIFY2(r.righe.at(0).contains(QStringLiteral("non importato")),
                 qPrintable(r.righe.at(0)));
    }
    // The closing brace above has released the lock. The refused attempt must leave both the
    // archive and the plan as they were, since the same plan is used once more.
    QCOMPARE(Movimenti(t), QStringList());
    // Released, the same plan goes in.
    QCOMPARE(EseguiImportazione(t.c, piano, false).movimenti, 1);
}

void TestImportazioneFatture::schedeCreateECompletate() {
    ArchivioTemporaneo t;
    Configura(t, QStringLiteral("01234567890"));
    // The customer's card exists under another name, found by its tax code: the movements name
    // it, its empty fields are filled, its filled ones kept unless the user agrees.
    t.Esegui(
        QStringLiteral("INSERT INTO TabellaCliFor (RagioneSociale, CodiceFiscale, Indirizzo, "
                       "Cap, Telefono) VALUES ('Beta Gamma Spa', '09876543210', "
                       "'Via Vecchia 1', '', '06 111')"));
    PianoImportazione piano;
    RiepilogoImportazione r =
        Importa(t, {QStringLiteral("IT01234567890_FPR02.xml")}, false, &piano);
    const VoceFattura& v = piano.file.at(0).voci.at(0);
    // The plan takes the name from the card, not from the invoice, which says BETA GAMMA.
    QCOMPARE(v.cliFor, QStringLiteral("Beta Gamma Spa"));
    QVERIFY(!v.schedaNuova);
    // Cap was stored as an empty text and the other three were never given a value; both kinds
    // count as empty and are filled without asking.
    QCOMPARE(v.campiCompletati, (QStringList{"Cap", "Citta", "Provincia", "Email"}));
    // A field that holds something else is only listed, with the old and the new value; it is
    // written only if aggiorna is true.
    QCOMPARE(v.differenze,
             QStringList{"Indirizzo di Beta Gamma Spa: Via Vecchia 1 → VIA TORINO 38-B"});
    QVERIFY(piano.HaDifferenze());
    QCOMPARE(r.schedeCompletate, 1);
    QCOMPARE(r.schedeCreate, 0);
    // The address and the telephone stay as the user had them, and only the empty fields have
    // changed.
    QCOMPARE(t.Righe(QStringLiteral("SELECT Indirizzo, Cap, Citta, Provincia, Telefono, Email "
                                    "FROM TabellaCliFor")),
             (QList<QVariantList>{
                 {"Via Vecchia 1", "00145", "ROMA", "RM", "06 111", "betagamma@pec.it"}}));
    // section counts from 0, so field 2 of the line is CliFor.
    QCOMPARE(Movimenti(t).at(0).section(QLatin1Char('|'), 2, 2), QStringLiteral("Beta Gamma Spa"));
    // With the user's yes the differing field is written too.
    r = Importa(t, {QStringLiteral("IT01234567890_FPR02_rate.xml")}, true);
    // It takes another invoice of the same customer to get here: the first one would be skipped as
    // a duplicate and its card left alone.
    QCOMPARE(t.Valore(QStringLiteral("SELECT Indirizzo FROM TabellaCliFor")).toString(),
             QStringLiteral("VIA TORINO 38-B"));
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaCliFor")).toInt(), 1);

    // From the customer's side the supplier's card is new, with its bank account when given.
    ArchivioTemporaneo cliente;
    Configura(cliente, QStringLiteral("09876543210"));
    // The same invoice seen by its customer, in a second archive where the supplier has no card
    // yet.
    r = Importa(cliente, {QStringLiteral("IT01234567890_FPR02.xml")});
    QCOMPARE(r.schedeCreate, 1);
    QCOMPARE(cliente.Righe(QStringLiteral("SELECT RagioneSociale, Indirizzo, Cap, Citta, "
                                          "Provincia, PIva, CodiceFiscale FROM TabellaCliFor")),
             (QList<QVariantList>{{"SOCIETA' ALPHA SRL", "VIALE ROMA 543", "07100", "SASSARI", "SS",
                                   "01234567890", ""}}));
    // Note must be an empty text and not NULL. toString gives an empty text for both, so the next
    // line is needed to tell them apart.
    QVERIFY(cliente.Valore(QStringLiteral("SELECT Note FROM TabellaCliFor")).toString().isEmpty());
    QVERIFY(!cliente.Valore(QStringLiteral("SELECT Note FROM TabellaCliFor")).isNull());
}

void TestImportazioneFatture::fileConservato() {
    ArchivioTemporaneo t;
    Configura(t, QStringLiteral("12345678901"));
    Importa(t, {QStringLiteral("IT02182030391_32.xml")});
    // One file for both bodies of the lot, linked to each movement.
    QCOMPARE(t.Righe(QStringLiteral("SELECT NomeFile, Contenuto, Dimensione, Fattura FROM "
                                    "TabellaAllegati")),
             (QList<QVariantList>{{"IT02182030391_32.xml", LeggiProva("IT02182030391_32.xml"),
                                   LeggiProva("IT02182030391_32.xml").size(), 1}}));
    // The joins count only links whose movement and attachment both exist, so the 2 also proves
    // that neither link points to nothing.
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaAllegatiMovimenti m JOIN "
                                     "TabellaMovimenti v ON v.Indice = m.IndiceMovimento JOIN "
                                     "TabellaAllegati a ON a.Indice = m.IndiceAllegato"))
                 .toInt(),
             2);
    // A signed one is kept as received, envelope and all.
    Configura(t, QStringLiteral("02182030391"));
    Importa(t, {QStringLiteral("IT02182030391_31.Base64.xml.p7m")});
    // The Base64 text is compared as it came, so decoding it before storing would fail here. The
    // filter on the name leaves out the lot kept earlier in the same archive.
    QCOMPARE(t.Valore(QStringLiteral("SELECT Contenuto FROM TabellaAllegati WHERE NomeFile "
                                     "LIKE '%.p7m'"))
                 .toByteArray(),
             LeggiProva("IT02182030391_31.Base64.xml.p7m"));
}

void TestImportazioneFatture::rigaDiComando() {
    ArchivioTemporaneo t;
    Configura(t, QStringLiteral("01234567890"));
    EsitoCli e = EseguiCli({QStringLiteral("importa-fatture"), t.Percorso()});
    // With an archive but no files the command prints its usage on the error stream and ends with
    // 2, distinct from the 1 of a run with refusals.
    QCOMPARE(e.codice, 2);
    QVERIFY(e.err.contains(QStringLiteral("importa-fatture ARCHIVIO FILE...")));
    e = EseguiCli({QStringLiteral("importa-fatture"), t.Percorso(),
                   FatturaProva(QStringLiteral("IT01234567890_FPR02_rate.xml")),
                   FatturaProva(QStringLiteral("IT01234567890_FSM10.xml"))});
    // A skipped simplified invoice is no failure: the code stays 0 and the output gives the
    // reason.
    QCOMPARE(e.codice, 0);
    QVERIFY2(e.out.contains(QStringLiteral("Movimenti creati: 3\n")), qPrintable(e.out));
    QVERIFY(e.out.contains(QStringLiteral("File che non sono fatture, saltati: 1\n")));
    QVERIFY(
        e.out.contains(QStringLiteral("IT01234567890_FSM10.xml: saltato, fattura elettronica "
                                      "semplificata")));
    e = EseguiCli({QStringLiteral("importa-fatture"), t.Percorso(),
                   FatturaProva(QStringLiteral("IT01234567890_FPR02_rate.xml")),
                   FatturaProva(QStringLiteral("IT02182030391_31_tampered.xml.p7m"))});
    // The altered file is refused, so the code is 1, yet the summary still reports the duplicate
    // beside it.
    QCOMPARE(e.codice, 1);
    QVERIFY(e.out.contains(QStringLiteral("Fatture già importate, saltate: 1\n")));
    QVERIFY(e.out.contains(QStringLiteral("IT02182030391_31_tampered.xml.p7m: rifiutato")));
    // Still the three instalments of the first run: neither the duplicate nor the refused file
    // added one.
    QCOMPARE(Movimenti(t).size(), 3);
    // Without an identity the command has to say on the error stream that nothing was imported,
    // and not just end with a summary full of zeros.
    Configura(t, QString());
    e = EseguiCli({QStringLiteral("importa-fatture"), t.Percorso(),
                   FatturaProva(QStringLiteral("IT01234567890_FPR02.xml"))});
    QCOMPARE(e.codice, 1);
    QVERIFY2(e.err.contains(QStringLiteral("Nessuna fattura importata")), qPrintable(e.err));
}

// Runs on a QCoreApplication, so no display is needed; a test added here can't create widgets.
QTEST_GUILESS_MAIN(TestImportazioneFatture)
#include "tst_importazione_fatture.moc"
