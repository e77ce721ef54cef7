// tarvenna-cli configurazione and password, and the password gate of every command.
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "config/Configurazione.h"
#include "config/Password.h"
#include "support/ArchivioTemporaneo.h"
#include "support/ServerConPassword.h"
#include "support/Strumenti.h"

namespace {
// One run with `ingresso` on standard input, TARVENNA_PASSWORD set when not null, and the server's
// PGPASSWORD when not null (never one of this machine's own places).
EsitoCli Esegui(const QStringList& argomenti, const QByteArray& ingresso = {},
                const QString& variabile = QString(), const QString& pgpassword = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three are cleared first, so that a variable set on the tester's machine cannot supply a
    // password to a case that expects none. The two that a case may need are set again below.
    env.remove(QStringLiteral("TARVENNA_PASSWORD"));
    env.remove(QStringLiteral("PGPASSFILE"));
    env.remove(QStringLiteral("PGPASSWORD"));
    // The test is for null and not for empty: an empty string that is not null is passed on as an
    // empty variable, while null leaves the variable out of the environment.
    if (!variabile.isNull()) {
        env.insert(QStringLiteral("TARVENNA_PASSWORD"), variabile);
    }
    if (!pgpassword.isNull()) {
        env.insert(QStringLiteral("PGPASSWORD"), pgpassword);
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVENNA_CLI), argomenti);
    p.write(ingresso);
    // Closing the channel puts the end of input right after `ingresso`. Without it a program that
    // asks for one line more than it was given would wait until the 60 seconds have run out,
    // instead of finding that no password comes.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Finds the line made of the name, a tab and the value. The tab is part of the match, so that
// prnDocs does not pick up the line of prnDocsPDF. A field that is not printed gives "<assente>",
// which keeps it apart from one printed with an empty value.
QString Campo(const QString& uscita, const QString& nome) {
    for (const QString& riga : uscita.split(QLatin1Char('\n'))) {
        if (riga.startsWith(nome + QLatin1Char('\t'))) {
            // For Banca the value starts at 5 + 1 = 6, just past the tab.
            return riga.mid(nome.size() + 1);
        }
    }
    return QStringLiteral("<assente>");
}
}  // namespace

// The cases on a temporary archive each make their own. Only the rows of passwordDelServer share
// something, the server and the archive on it, and must therefore leave that archive as they found
// it.
class TestCliConfigurazione : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void stampaEImposta();
    void aiuto();
    void valoriErrati_data();
    void valoriErrati();
    void password();
    void controllo_data();
    void controllo();
    void passwordDelServer_data();
    void passwordDelServer();
    // Lets the server go while dir_ still exists. Members are destroyed in reverse order of
    // declaration, so without this the folder would go first.
    void cleanupTestCase() { server_.reset(); }

  private:
    // The server that asks every connection a password, started by the first case that needs it,
    // with the archive made on it.
    std::unique_ptr<ServerConPassword> server_;
    // Holds the file that leads to the server's archive, so it has to last across the rows that
    // use it and not just for one.
    QTemporaryDir dir_;
    QString file_;
};

// One run sets four fields and prints the configuration. Banca and Logo are not on the command
// line, so the checks on them show that a field not named keeps its value.
void TestCliConfigurazione::stampaEImposta() {
    ArchivioTemporaneo t;
    t.Esegui(
        QStringLiteral("INSERT INTO Configurazioni (RagSociale, Password, Banca, Logo) "
                       "VALUES ('Vecchia', '', 'Banca Uno', x'424D0102')"));
    const EsitoCli e =
        Esegui({QStringLiteral("configurazione"), t.Percorso(), QStringLiteral("--RagSociale"),
                QStringLiteral("Rossi & C. l'Ottima"), QStringLiteral("--VisualizzaLogo"),
                QStringLiteral("1"), QStringLiteral("--PercorsoBackup"), QStringLiteral("/b/"),
                QStringLiteral("--prnDocs"), QStringLiteral("Ufficio")});
    QCOMPARE(e.codice, 0);
    // The ampersand and the apostrophe must come through unchanged: pasted into an SQL statement,
    // the apostrophe would end the text early.
    QCOMPARE(Campo(e.out, QStringLiteral("RagSociale")), QStringLiteral("Rossi & C. l'Ottima"));
    QCOMPARE(Campo(e.out, QStringLiteral("VisualizzaLogo")), QStringLiteral("1"));
    QCOMPARE(Campo(e.out, QStringLiteral("PercorsoBackup")), QStringLiteral("/b/"));
    QCOMPARE(Campo(e.out, QStringLiteral("prnDocs")), QStringLiteral("Ufficio"));
    QCOMPARE(Campo(e.out, QStringLiteral("Banca")), QStringLiteral("Banca Uno"));
    // The logo is printed as its size only; x'424D0102' is four bytes.
    QCOMPARE(Campo(e.out, QStringLiteral("Logo")), QStringLiteral("4 byte"));
    // An empty stored password counts as none, which is also why this run passed without giving
    // one.
    QCOMPARE(Campo(e.out, QStringLiteral("Password")), QStringLiteral("(nessuna)"));
    RigaConfigurazione r;
    QVERIFY(LeggiConfigurazione(t.Percorso(), r).ok());
    QCOMPARE(r.RagSociale, QStringLiteral("Rossi & C. l'Ottima"));
    QCOMPARE(r.Banca, QStringLiteral("Banca Uno"));
    // The four bytes inserted above: 0x42 and 0x4D are the letters B and M.
    QCOMPARE(r.Logo, QByteArray("BM\x01\x02", 4));

    // An empty table prints the defaults and keeps empty.
    ArchivioTemporaneo vuoto;
    const EsitoCli v = Esegui({QStringLiteral("configurazione"), vuoto.Percorso()});
    QCOMPARE(v.codice, 0);
    QVERIFY(v.out.startsWith(QStringLiteral("(nessuna configurazione: valori predefiniti)")));
    QCOMPARE(vuoto.Valore(QStringLiteral("SELECT COUNT(*) FROM Configurazioni")).toInt(), 0);
}

// The help names every field the command sets, the text ones before the yes/no ones, and no
// other: a field added to the table is in the help, and the manual page made from it, by itself.
void TestCliConfigurazione::aiuto() {
    const EsitoCli e = Esegui({QStringLiteral("configurazione"), QStringLiteral("--help")});
    QCOMPARE(e.codice, 0);
    // The place where the help's list of text fields ends. An option found before it is counted as
    // a text, one after it as yes/no. Were the phrase missing, indexOf would give -1 and every
    // option would count as yes/no, so the position is checked first.
    const qsizetype siNo = e.out.indexOf(QStringLiteral("(testi),"));
    QVERIFY(siNo > 0);
    QStringList testi;
    QStringList numeri;
    const QRegularExpression opzione(QStringLiteral("--([A-Za-z]+)"));
    for (const QRegularExpressionMatch& m : opzione.globalMatch(e.out)) {
        // --CAMPO in the synopsis stands for any field and is not one itself.
        if (m.captured(1) != QLatin1String("CAMPO")) {
            (m.capturedStart() < siNo ? testi : numeri) << m.captured(1);
        }
    }
    QStringList attesiTesti;
    QStringList attesiNumeri;
    // The expected lists come from the program's own table of fields. The type of a field's value
    // in a default row decides its list: Int is a yes/no field, anything else a text. Both lists
    // keep the table's order, so the help has to follow that order as well.
    for (const QString& nome : CampiConfigurazione(DallaRigaDiComando)) {
        const bool numero =
            ValoreCampoConfigurazione(RigaConfigurazione(), nome).typeId() == QMetaType::Int;
        (numero ? attesiNumeri : attesiTesti) << nome;
    }
    QCOMPARE(testi, attesiTesti);
    QCOMPARE(numeri, attesiNumeri);
    QVERIFY(e.out.trimmed().endsWith(QStringLiteral("(0 o 1)")));
    // Wrapped as the other commands' details are.
    for (const QString& riga : e.out.split(QLatin1Char('\n')).mid(1)) {
        // The limit does not apply to the first line, the synopsis, which mid(1) leaves out.
        QVERIFY2(riga.size() <= 95, qPrintable(riga));
    }
    // The synopsis of a usage error is the help's first line.
    const EsitoCli errore = Esegui({QStringLiteral("configurazione")});
    QCOMPARE(errore.codice, 2);
    QVERIFY(errore.err.contains(
        QStringLiteral("uso: tarvenna-cli configurazione ARCHIVIO [--CAMPO VALORE ...] (")));
}

// Each row is wrong in the command line itself, hence code 2 throughout; the value is refused
// before the archive is changed.
void TestCliConfigurazione::valoriErrati_data() {
    QTest::addColumn<QStringList>("opzioni");
    QTest::addColumn<int>("codice");
    QTest::newRow("flag non 0 o 1")
        << QStringList{QStringLiteral("--VisualizzaLogo"), QStringLiteral("2")} << 2;
    // 201 characters are more than the field RagSociale takes; the text must be refused, not cut.
    QTest::newRow("testo troppo lungo")
        << QStringList{QStringLiteral("--RagSociale"), QString(201, QLatin1Char('x'))} << 2;
    // The password has a command of its own, which stores a record and not the text as typed.
    QTest::newRow("campo che non si imposta")
        << QStringList{QStringLiteral("--Password"), QStringLiteral("x")} << 2;
    QTest::newRow("valore mancante") << QStringList{QStringLiteral("--Tel")} << 2;
}

void TestCliConfigurazione::valoriErrati() {
    QFETCH(QStringList, opzioni);
    QFETCH(int, codice);
    ArchivioTemporaneo t;
    t.Esegui(QStringLiteral("INSERT INTO Configurazioni (RagSociale) VALUES ('Vecchia')"));
    const EsitoCli e =
        Esegui(QStringList{QStringLiteral("configurazione"), t.Percorso()} + opzioni);
    QCOMPARE(e.codice, codice);
    QVERIFY(!e.err.isEmpty());
    QCOMPARE(t.Valore(QStringLiteral("SELECT RagSociale FROM Configurazioni")).toString(),
             QStringLiteral("Vecchia"));
    // The row was inserted with RagSociale alone, so the other fields are null. An empty text or a
    // 0 here would already betray a write.
    QVERIFY(t.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).isNull());
    QVERIFY(t.Valore(QStringLiteral("SELECT VisualizzaLogo FROM Configurazioni")).isNull());
}

// The steps build on one another on a single archive, so their order counts: no password at first,
// then "Prima 1", then "Seconda", which has to outlast the refused runs, and in the end none
// again.
void TestCliConfigurazione::password() {
    ArchivioTemporaneo t;
    // Set from standard input: stored as a record, never printed.
    EsitoCli e = Esegui({QStringLiteral("password"), t.Percorso()}, "Prima 1\n");
    QCOMPARE(e.codice, 0);
    QCOMPARE(e.out.trimmed(), QStringLiteral("PASSWORD IMPOSTATA CORRETTAMENTE"));
    const QString record =
        t.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).toString();
    QVERIFY(RecordHash(record));
    // The record is tried with the password instead of being compared as text. The space in "Prima
    // 1" also shows that the input line is taken whole.
    QVERIFY(PasswordCorrisponde(QStringLiteral("Prima 1"), record));

    // Changed: the old one first (the gate), then the new one.
    e = Esegui({QStringLiteral("password"), t.Percorso()}, "Prima 1\nSeconda\n");
    QCOMPARE(e.codice, 0);
    QVERIFY(PasswordCorrisponde(
        QStringLiteral("Seconda"),
        t.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).toString()));
    // Here the gate is answered by TARVENNA_PASSWORD, with nothing on standard input.
    const EsitoCli stampa =
        Esegui({QStringLiteral("configurazione"), t.Percorso()}, {}, QStringLiteral("Seconda"));
    QCOMPARE(stampa.codice, 0);
    QCOMPARE(Campo(stampa.out, QStringLiteral("Password")), QStringLiteral("(impostata)"));
    // "argon2" would give away the stored record, which must stay out of the output just as the
    // password itself must.
    QVERIFY(!stampa.out.contains(QStringLiteral("argon2")));
    QVERIFY(!stampa.out.contains(QStringLiteral("Seconda")));

    // No new password given: refused, nothing changed.
    e = Esegui({QStringLiteral("password"), t.Percorso()}, "Seconda\n");
    // The gate uses up the only line, so nothing is left for the new password. That is wrong
    // usage, 2, where a wrong password would give 1.
    QCOMPARE(e.codice, 2);
    QVERIFY(PasswordCorrisponde(
        QStringLiteral("Seconda"),
        t.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).toString()));

    // Another copy holding the archive: refused, reported, nothing changed.
    {
        // The lock lives as long as this block: it is released at the closing brace, before the
        // removal further down, which has to succeed.
        BloccoArchivio blocco(t.Percorso());
        QVERIFY(blocco.Bloccato());
        e = Esegui({QStringLiteral("password"), t.Percorso(), QStringLiteral("--rimuovi")}, {},
                   QStringLiteral("Seconda"));
        // The password is right and the command well formed; only the archive is not to be had,
        // hence 1.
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
    QCOMPARE(t.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).toString(), QString());
    // Run with no password at all: it passes only because the gate is open again.
    QCOMPARE(Esegui({QStringLiteral("elenca"), t.Percorso()}).codice, 0);
}

void TestCliConfigurazione::controllo_data() {
    QTest::addColumn<QString>("memorizzata");  // "#H:x": a record of x
    QTest::addColumn<QByteArray>("ingresso");
    QTest::addColumn<QString>("variabile");  // null: not set
    QTest::addColumn<int>("codice");
    QTest::newRow("variabile giusta") << "#H:Segreta" << QByteArray() << "Segreta" << 0;
    QTest::newRow("ingresso giusto") << "#H:Segreta" << QByteArray("Segreta\n") << QString() << 0;
    // The carriage return of a Windows line end is not part of the password; left on, "Segreta\r"
    // would not match.
    QTest::newRow("ingresso con CRLF")
        << "#H:Segreta" << QByteArray("Segreta\r\n") << QString() << 0;
    QTest::newRow("maiuscole diverse") << "#H:Segreta" << QByteArray("segreta\n") << QString() << 1;
    // The variable goes before standard input: once it is set and wrong, the right password on the
    // input does not help.
    QTest::newRow("variabile sbagliata") << "#H:Segreta" << QByteArray("Segreta\n") << "altra" << 1;
    QTest::newRow("nessuna password data") << "#H:Segreta" << QByteArray() << QString() << 1;
    // A password stored as plain text, not as a record, is still accepted, and it too must match
    // in case, as the next row shows.
    QTest::newRow("in chiaro, esatta") << "vecchia" << QByteArray("vecchia\n") << QString() << 0;
    QTest::newRow("in chiaro, sbagliata") << "vecchia" << QByteArray("Vecchia\n") << QString() << 1;
    // An empty stored password leaves the gate open, so nothing needs to be given.
    QTest::newRow("nessuna password") << "" << QByteArray() << QString() << 0;
}

void TestCliConfigurazione::controllo() {
    QFETCH(QString, memorizzata);
    QFETCH(QByteArray, ingresso);
    QFETCH(QString, variabile);
    QFETCH(int, codice);
    ArchivioTemporaneo t;
    if (memorizzata.startsWith(QLatin1String("#H:"))) {
        // The "#H:" mark is three characters long, so mid(3) of "#H:Segreta" is "Segreta", and the
        // record is made from that.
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
        // Counted anew before each command, so that the comparison after a refusal concerns that
        // command alone.
        const qint64 movimenti =
            t.Valore(QStringLiteral("SELECT COUNT(*) FROM TabellaMovimenti")).toLongLong();
        const EsitoCli e = Esegui(comando, ingresso, variabile);
        // Five commands share each row, so the message names the one that failed; the codes alone
        // would not tell.
        QVERIFY2(e.codice == codice, qPrintable(comando.front() + QLatin1Char(' ') + e.err));
        if (codice != 0) {
            QVERIFY(!e.err.isEmpty());
            // These checks look for the traces of the commands that write: a movement from
            // inserisci, the field Tel from configurazione, the variable Nome from variabile.
            QCOMPARE(t.Valore(QStringLiteral("SELECT COUNT(*) FROM TabellaMovimenti")).toLongLong(),
                     movimenti);
            QVERIFY(t.Valore(QStringLiteral("SELECT Tel FROM Configurazioni")).isNull());
            QVERIFY(!t.Valore(QStringLiteral("SELECT COUNT(*) FROM Variabili WHERE "
                                             "NomeVar = 'Nome'"))
                         .toBool());
        }
    }
}

// The user's password of a server archive, read as the archive's own password is; PostgreSQL's
// own variable spares it. The archive's own password still applies on top.
void TestCliConfigurazione::passwordDelServer_data() {
    QTest::addColumn<QByteArray>("ingresso");
    QTest::addColumn<QString>("pgpassword");  // null: not set
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("errore");  // the start of standard error; empty: nothing
    QTest::newRow("dallo standard input") << QByteArray("segreta\n") << QString() << 0 << QString();
    QTest::newRow("da PGPASSWORD") << QByteArray() << QStringLiteral("segreta") << 0 << QString();
    QTest::newRow("nessuna") << QByteArray() << QString() << 1
                             << QStringLiteral("Il server dell'archivio chiede la password");
    QTest::newRow("sbagliata") << QByteArray("sbagliata\n") << QString() << 1
                               << QStringLiteral("Il server ha rifiutato l'accesso");
    // PGPASSWORD goes before standard input: with a wrong one the server refuses, although the
    // right password is waiting on the input.
    QTest::newRow("sbagliata in PGPASSWORD")
        << QByteArray("segreta\n") << QStringLiteral("vecchia") << 1
        << QStringLiteral("Il server ha rifiutato l'accesso");
}

void TestCliConfigurazione::passwordDelServer() {
    QFETCH(QByteArray, ingresso);
    QFETCH(QString, pgpassword);
    QFETCH(int, codice);
    QFETCH(QString, errore);
#ifdef Q_OS_WIN
    // Under wine: the cluster is made by a script of Linux's (initdb, pg_ctl), and the Windows
    // build's Qt carries no PostgreSQL driver.
    QSKIP("il server di prova si avvia solo su Linux");
#endif
    // Whichever row runs first starts the server and makes the archive, so a single row can also
    // be run by itself. The later rows find both ready.
    if (!server_) {
        server_ = std::make_unique<ServerConPassword>();
        QVERIFY(server_->Attivo());
        file_ = dir_.filePath(QStringLiteral("Ufficio.pgarchivio"));
        QVERIFY(server_->ScriviFile(file_));
        // Making the archive already needs a connection, so crea has to be given the server's
        // password too.
        const EsitoCli crea = Esegui({QStringLiteral("crea"), file_}, "segreta\n");
        QVERIFY2(crea.codice == 0, qPrintable(crea.err));
    }
    // The variable Prova is never written, and reading it is no error, so the exit code depends on
    // the passwords alone. The `{}` is a null string: TARVENNA_PASSWORD stays unset.
    const EsitoCli e = Esegui({QStringLiteral("variabile"), file_, QStringLiteral("Prova")},
                              ingresso, {}, pgpassword);
    QVERIFY2(e.codice == codice, qPrintable(e.err));
    // Every text starts with the empty string, so the rows that expect no error need a comparison
    // of their own.
    if (errore.isEmpty()) {
        QCOMPARE(e.err, QString());
    } else {
        QVERIFY2(e.err.startsWith(errore), qPrintable(e.err));
    }
    // Nothing typed is ever echoed or printed back.
    QVERIFY(!e.err.contains(QStringLiteral("segreta")));
    QVERIFY(!e.out.contains(QStringLiteral("segreta")));

    // With the archive's own password set, both are asked, the server's first.
    if (QTest::currentDataTag() == QLatin1String("dallo standard input")) {
        // The first line answers the server; the second becomes the archive's own password, as
        // none is set yet to be asked for.
        const EsitoCli imposta = Esegui({QStringLiteral("password"), file_}, "segreta\nDitta\n");
        QVERIFY2(imposta.codice == 0, qPrintable(imposta.err));
        // The single line satisfies the server, then the archive's own question finds the end of
        // the input and the command is refused.
        QCOMPARE(Esegui({QStringLiteral("variabile"), file_, QStringLiteral("Prova")}, "segreta\n")
                     .codice,
                 1);
        QCOMPARE(Esegui({QStringLiteral("variabile"), file_, QStringLiteral("Prova")},
                        "segreta\nDitta\n")
                     .codice,
                 0);
        // Taken off again because the other rows use the same archive and give the server's
        // password only.
        const EsitoCli togli = Esegui(
            {QStringLiteral("password"), file_, QStringLiteral("--rimuovi")}, "segreta\nDitta\n");
        QVERIFY2(togli.codice == 0, qPrintable(togli.err));
    }
}

QTEST_GUILESS_MAIN(TestCliConfigurazione)
#include "tst_cli_configurazione.moc"
