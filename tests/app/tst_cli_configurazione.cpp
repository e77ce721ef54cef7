// tarvenna-cli configurazione and password, and the password gate of every command.
#include <QProcess>
#include <QTest>

#include "config/Configurazione.h"
#include "config/Password.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

namespace {
// One run with `ingresso` on standard input and TARVENNA_PASSWORD set when not null.
EsitoCli Esegui(const QStringList& argomenti, const QByteArray& ingresso = {},
                const QString& variabile = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A password inherited from the environment of whoever runs the tests would open the gate in
    // cases that expect a refusal.
    env.remove(QStringLiteral("TARVENNA_PASSWORD"));
    // The test is for null, not for empty: an empty string that is not null would still set the
    // variable.
    if (!variabile.isNull()) {
        env.insert(QStringLiteral("TARVENNA_PASSWORD"), variabile);
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVENNA_CLI), argomenti);
    // QProcess buffers the data until the program has started, so writing right after start()
    // loses nothing.
    p.write(ingresso);
    // Closing the channel sends end of file once the data is written. Without it, a program
    // waiting for a password line would hang until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString Campo(const QString& uscita, const QString& nome) {
    // The tab is part of the prefix, so a field whose name merely begins with the one sought does
    // not match. The line "Banca", tab, "Banca Uno" gives "Banca Uno".
    for (const QString& riga : uscita.split(QLatin1Char('\n'))) {
        if (riga.startsWith(nome + QLatin1Char('\t'))) {
            return riga.mid(nome.size() + 1);
        }
    }
    // A marker instead of an empty string, so that a field not printed differs from one printed
    // empty.
    return QStringLiteral("<assente>");
}
}  // namespace

class TestCliConfigurazione : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void stampaEImposta();
    void valoriErrati_data();
    void valoriErrati();
    void password();
    void controllo_data();
    void controllo();
};

void TestCliConfigurazione::stampaEImposta() {
    ArchivioTemporaneo t;
    // Banca and Logo are filled here and not named on the command line, to see whether they
    // survive the change. The logo is four bytes: 42 4D 01 02, the first two being the letters BM.
    t.Esegui(
        QStringLiteral("INSERT INTO Configurazioni (RagSociale, Password, Banca, Logo) "
                       "VALUES ('Vecchia', '', 'Banca Uno', x'424D0102')"));
    // The apostrophe would break an SQL statement put together from text, and the ampersand is a
    // common victim of escaping. Both must be stored and printed unchanged.
    const EsitoCli e =
        Esegui({QStringLiteral("configurazione"), t.Percorso(), QStringLiteral("--RagSociale"),
                QStringLiteral("Rossi & C. l'Ottima"), QStringLiteral("--VisualizzaLogo"),
                QStringLiteral("1"), QStringLiteral("--PercorsoBackup"), QStringLiteral("/b/"),
                QStringLiteral("--prnDocs"), QStringLiteral("Ufficio")});
    QCOMPARE(e.codice, 0);
    QCOMPARE(Campo(e.out, QStringLiteral("RagSociale")), QStringLiteral("Rossi & C. l'Ottima"));
    QCOMPARE(Campo(e.out, QStringLiteral("VisualizzaLogo")), QStringLiteral("1"));
    QCOMPARE(Campo(e.out, QStringLiteral("PercorsoBackup")), QStringLiteral("/b/"));
    QCOMPARE(Campo(e.out, QStringLiteral("prnDocs")), QStringLiteral("Ufficio"));
    QCOMPARE(Campo(e.out, QStringLiteral("Banca")), QStringLiteral("Banca Uno"));
    // Binary content is reported by its size alone, and the password only by whether there is one.
    QCOMPARE(Campo(e.out, QStringLiteral("Logo")), QStringLiteral("4 byte"));
    QCOMPARE(Campo(e.out, QStringLiteral("Password")), QStringLiteral("(nessuna)"));
    RigaConfigurazione r;
    // The row is read back through the program's own reader, so the test covers what was stored
    // and not just what was printed.
    QVERIFY(LeggiConfigurazione(t.Percorso(), r).ok());
    QCOMPARE(r.RagSociale, QStringLiteral("Rossi & C. l'Ottima"));
    QCOMPARE(r.Banca, QStringLiteral("Banca Uno"));
    QCOMPARE(r.Logo, QByteArray("BM\x01\x02", 4));

    // An empty table prints the defaults and keeps empty.
    ArchivioTemporaneo vuoto;
    const EsitoCli v = Esegui({QStringLiteral("configurazione"), vuoto.Percorso()});
    QCOMPARE(v.codice, 0);
    QVERIFY(v.out.startsWith(QStringLiteral("(nessuna configurazione: valori predefiniti)")));
    // Printing must not insert a row of defaults as a side effect.
    QCOMPARE(vuoto.Valore(QStringLiteral("SELECT COUNT(*) FROM Configurazioni")).toInt(), 0);
}

void TestCliConfigurazione::valoriErrati_data() {
    QTest::addColumn<QStringList>("opzioni");
    QTest::addColumn<int>("codice");
    QTest::newRow("flag non 0 o 1")
        << QStringList{QStringLiteral("--VisualizzaLogo"), QStringLiteral("2")} << 2;
    // 201 characters, which is over the limit for this field.
    QTest::newRow("testo troppo lungo")
        << QStringList{QStringLiteral("--RagSociale"), QString(201, QLatin1Char('x'))} << 2;
    // The password has its own command, which stores a record. Setting the column from here would
    // go round that.
    QTest::newRow("campo che non si imposta")
        << QStringList{QStringLiteral("--Password"), QStringLiteral("x")} << 2;
    QTest::newRow("valore mancante") << QStringList{QStringLiteral("--Tel")} << 2;
}

void TestCliConfigurazione::valoriErrati() {
    QFETCH(QStringList, opzioni);
    QFETCH(int, codice);
    ArchivioTemporaneo t;
    // The other columns stay NULL, so the checks at the end can tell that nothing was written to
    // them.
    t.Esegui(QStringLiteral("INSERT INTO Configurazioni (RagSociale) VALUES ('Vecchia')"));
    const EsitoCli e =
        Esegui(QStringList{QStringLiteral("configurazione"), t.Percorso()} + opzioni);
    QCOMPARE(e.codice, codice);
    QVERIFY(!e.err.isEmpty());
    // A refusal must leave the row as it was: the old name is kept, and the two columns named by
    // the options are still NULL.
    QCOMPARE(t.Valore(QStringLiteral("SELECT RagSociale FROM Configurazioni")).toString(),
             QStringLiteral("Vecchia"));
    QVERIFY(t.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).isNull());
    QVERIFY(t.Valore(QStringLiteral("SELECT VisualizzaLogo FROM Configurazioni")).isNull());
}

void TestCliConfigurazione::password() {
    ArchivioTemporaneo t;
    // Set from standard input: stored as a record, never printed.
    EsitoCli e = Esegui({QStringLiteral("password"), t.Percorso()}, "Prima 1\n");
    QCOMPARE(e.codice, 0);
    QCOMPARE(e.out.trimmed(), QStringLiteral("PASSWORD IMPOSTATA CORRETTAMENTE"));
    // The fixture's table starts with no row, so the command had to create one to hold the
    // password.
    const QString record =
        t.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).toString();
    // Two separate checks: the stored text has the form of a hash record, and the password given,
    // inner space included, matches it.
    QVERIFY(RecordHash(record));
    QVERIFY(PasswordCorrisponde(QStringLiteral("Prima 1"), record));

    // Changed: the old one first (the gate), then the new one.
    e = Esegui({QStringLiteral("password"), t.Percorso()}, "Prima 1\nSeconda\n");
    // Standard input carries two lines: the gate takes the first, and the second becomes the new
    // password.
    QCOMPARE(e.codice, 0);
    QVERIFY(PasswordCorrisponde(
        QStringLiteral("Seconda"),
        t.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).toString()));
    // The gate is passed through the environment variable here, with nothing on standard input.
    const EsitoCli stampa =
        Esegui({QStringLiteral("configurazione"), t.Percorso()}, {}, QStringLiteral("Seconda"));
    QCOMPARE(stampa.codice, 0);
    QCOMPARE(Campo(stampa.out, QStringLiteral("Password")), QStringLiteral("(impostata)"));
    // Neither the record, recognisable by the name of its hash algorithm, nor the password itself
    // may appear in the output.
    QVERIFY(!stampa.out.contains(QStringLiteral("argon2")));
    QVERIFY(!stampa.out.contains(QStringLiteral("Seconda")));

    // No new password given: refused, nothing changed.
    e = Esegui({QStringLiteral("password"), t.Percorso()}, "Seconda\n");
    // The gate uses up the only line, which leaves none for the new password. That counts as wrong
    // use, so 2 and not 1.
    QCOMPARE(e.codice, 2);
    QVERIFY(PasswordCorrisponde(
        QStringLiteral("Seconda"),
        t.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).toString()));

    // Another copy holding the archive: refused, reported, nothing changed.
    {
        // Holds the archive until the end of this block. It must be released before the removal
        // further down, which expects to succeed.
        BloccoArchivio blocco(t.Percorso());
        QVERIFY(blocco.Bloccato());
        // The right password is given, so the refusal can come only from the lock.
        e = Esegui({QStringLiteral("password"), t.Percorso(), QStringLiteral("--rimuovi")}, {},
                   QStringLiteral("Seconda"));
        QCOMPARE(e.codice, 1);
        QVERIFY(!e.err.isEmpty());
        e = Esegui({QStringLiteral("configurazione"), t.Percorso(), QStringLiteral("--Tel"),
                    QStringLiteral("1")},
                   {}, QStringLiteral("Seconda"));
        QCOMPARE(e.codice, 1);
    }
    QVERIFY(PasswordCorrisponde(
        QStringLiteral("Seconda"),
        t.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).toString()));
    QVERIFY(t.Valore(QStringLiteral("SELECT Tel FROM Configurazioni")).isNull());

    // Removed.
    e = Esegui({QStringLiteral("password"), t.Percorso(), QStringLiteral("--rimuovi")}, {},
               QStringLiteral("Seconda"));
    QCOMPARE(e.codice, 0);
    // toString() turns NULL into an empty string too, so the check accepts either form of no
    // password.
    QCOMPARE(t.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).toString(), QString());
    // Neither input nor variable is given: with the password gone, the gate asks for nothing.
    QCOMPARE(Esegui({QStringLiteral("elenca"), t.Percorso()}).codice, 0);
}

// Each row combines a stored password, what the user supplies and the expected exit code. String
// literals become QString in a test row, so the input column needs an explicit QByteArray.
void TestCliConfigurazione::controllo_data() {
    QTest::addColumn<QString>("memorizzata");  // "#H:x": a record of x
    QTest::addColumn<QByteArray>("ingresso");
    QTest::addColumn<QString>("variabile");  // null: not set
    QTest::addColumn<int>("codice");
    QTest::newRow("variabile giusta") << "#H:Segreta" << QByteArray() << "Segreta" << 0;
    QTest::newRow("ingresso giusto") << "#H:Segreta" << QByteArray("Segreta\n") << QString() << 0;
    // The carriage return of a Windows line ending is not part of the password.
    QTest::newRow("ingresso con CRLF")
        << "#H:Segreta" << QByteArray("Segreta\r\n") << QString() << 0;
    QTest::newRow("maiuscole diverse") << "#H:Segreta" << QByteArray("segreta\n") << QString() << 1;
    // The variable takes precedence: the right password on standard input does not make up for a
    // wrong one in the environment.
    QTest::newRow("variabile sbagliata") << "#H:Segreta" << QByteArray("Segreta\n") << "altra" << 1;
    // End of file with no password is a refusal, and the program must not wait for one.
    QTest::newRow("nessuna password data") << "#H:Segreta" << QByteArray() << QString() << 1;
    // A password stored as plain text rather than as a record is still accepted, with the same
    // distinction between upper and lower case.
    QTest::newRow("in chiaro, esatta") << "vecchia" << QByteArray("vecchia\n") << QString() << 0;
    QTest::newRow("in chiaro, sbagliata") << "vecchia" << QByteArray("Vecchia\n") << QString() << 1;
    QTest::newRow("nessuna password") << "" << QByteArray() << QString() << 0;
}

void TestCliConfigurazione::controllo() {
    QFETCH(QString, memorizzata);
    QFETCH(QByteArray, ingresso);
    QFETCH(QString, variabile);
    QFETCH(int, codice);
    ArchivioTemporaneo t;
    // The record is made here, not in the table: "#H:Segreta" loses its first three characters,
    // and the record of "Segreta" is stored.
    if (memorizzata.startsWith(QLatin1String("#H:"))) {
        memorizzata = RecordPassword(memorizzata.mid(3));
    }
    t.Esegui(QStringLiteral("INSERT INTO Configurazioni (Password) VALUES (?)"), {memorizzata});
    // Every command that opens an archive goes through the gate; a refused one changes nothing.
    for (const QStringList& comando :
         {QStringList{QStringLiteral("elenca"), t.Percorso()},
          QStringList{QStringLiteral("variabile"), t.Percorso(), QStringLiteral("Nome"),
                      QStringLiteral("valore")},
          QStringList{QStringLiteral("inserisci"), t.Percorso(), QStringLiteral("--scadenza"),
                      QStringLiteral("05/03/2024")},
          QStringList{QStringLiteral("configurazione"), t.Percorso(), QStringLiteral("--Tel"),
                      QStringLiteral("1")},
          QStringList{QStringLiteral("crea"), t.Percorso()}}) {
        // Counted anew for each command, since they share one archive and inserisci adds a
        // movement when the gate lets it through.
        const qint64 movimenti =
            t.Valore(QStringLiteral("SELECT COUNT(*) FROM TabellaMovimenti")).toLongLong();
        const EsitoCli e = Esegui(comando, ingresso, variabile);
        // The message names the command, as the row name alone does not say which of the five
        // failed.
        QVERIFY2(e.codice == codice, qPrintable(comando.front() + QLatin1Char(' ') + e.err));
        // Only refusals are checked for side effects. The probes match the writing commands:
        // movements for inserisci, Tel for configurazione, the variable Nome for variabile.
        if (codice != 0) {
            QVERIFY(!e.err.isEmpty());
            QCOMPARE(t.Valore(QStringLiteral("SELECT COUNT(*) FROM TabellaMovimenti")).toLongLong(),
                     movimenti);
            QVERIFY(t.Valore(QStringLiteral("SELECT Tel FROM Configurazioni")).isNull());
            // The count is read as a truth value: 0 rows is false, so the negation passes only
            // when the variable was not written.
            QVERIFY(!t.Valore(QStringLiteral("SELECT COUNT(*) FROM Variabili WHERE "
                                             "NomeVar = 'Nome'"))
                         .toBool());
        }
    }
}

QTEST_GUILESS_MAIN(TestCliConfigurazione)
#include "tst_cli_configurazione.moc"
