// The program password: the stored record, the comparison, the gate and the prompt window.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "config/Configurazione.h"
#include "config/Password.h"
#include "config/ui/F_Pass.h"
#include "core/Contesto.h"
#include "support/AperturaFinestre.h"
#include "support/ArchivioTemporaneo.h"
#include "support/Strumenti.h"

// Checks the password code from its plain string functions outwards: RecordPassword and RecordHash
// first, then PasswordCorrisponde on pairs of texts, then VerificaPassword, ImpostaPassword and
// F_Pass on a temporary archive. Qt Test calls a slot once for each row of its _data partner, so a
// column added to a table needs its QFETCH in the slot. A record differs at each call, so the
// tables write "#H:" and the plain text, and the slots make or check the real record at run time.
// Slots that need an archive build their own, so no row sees what another wrote.
class TestPassword : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void record();
    void corrisponde_data();
    void corrisponde();
    void verifica_data();
    void verifica();
    void verificaArchivioMancante();
    void imposta_data();
    void imposta();
    void finestra_data();
    void finestra();
};

void TestPassword::record() {
    const QString r1 = RecordPassword(QStringLiteral("Segreta"));
    const QString r2 = RecordPassword(QStringLiteral("Segreta"));
    // It names the function and its parameters, fits the field, and carries a salt of its own.
    QVERIFY(r1.startsWith(QStringLiteral("$argon2id$v=19$m=")));
    // Argon2's encoded form puts a dollar sign before the name, the version, the parameters, the
    // salt and the hash: five in all.
    QCOMPARE(r1.count(QLatin1Char('$')), 5);
    QVERIFY(r1.size() <= 200);
    QVERIFY(!r1.contains(QStringLiteral("Segreta")));
    // Equal passwords give different records, so two records can't be compared as text;
    // PasswordCorrisponde has to do it.
    QVERIFY(r1 != r2);
    QVERIFY(RecordHash(r1));
    QVERIFY(!RecordHash(QStringLiteral("Segreta")));
}

void TestPassword::corrisponde_data() {
    QTest::addColumn<QString>("memorizzata");  // "#H:x" is the record of x
    QTest::addColumn<QString>("digitata");
    QTest::addColumn<bool>("giusta");
    QTest::newRow("record, giusta") << "#H:Segreta"
                                    << "Segreta" << true;
    QTest::newRow("record, maiuscole diverse") << "#H:Segreta"
                                               << "segreta" << false;
    QTest::newRow("record, vuota") << "#H:Segreta"
                                   << "" << false;
    // Letters outside ASCII must become the same bytes when the record is made and when it is
    // compared.
    QTest::newRow("record, accenti") << "#H:però è"
                                     << "però è" << true;
    QTest::newRow("in chiaro, giusta") << "vecchia"
                                       << "vecchia" << true;
    QTest::newRow("in chiaro, maiuscole diverse") << "vecchia"
                                                  << "Vecchia" << false;
    // Plain text is compared exactly, with no trimming and no case folding: one trailing space is
    // enough to refuse it.
    QTest::newRow("in chiaro, spazio in più") << "vecchia"
                                              << "vecchia " << false;
    // With nothing stored no text matches, not even the empty one. Going on without a password is
    // decided by VerificaPassword, not by the comparison.
    QTest::newRow("nessuna memorizzata") << ""
                                         << "" << false;
    // The typed text equals the stored one letter for letter, so this row fails if a broken record
    // is ever compared as plain text.
    QTest::newRow("record guasto") << "$argon2id$v=19$rotto"
                                   << "$argon2id$v=19$rotto" << false;
}

void TestPassword::corrisponde() {
    QFETCH(QString, memorizzata);
    QFETCH(QString, digitata);
    QFETCH(bool, giusta);
    if (memorizzata.startsWith(QLatin1String("#H:"))) {
        // mid(3) drops the three characters of the marker: "#H:Segreta" becomes the record of
        // "Segreta". Rows without the marker stay plain text.
        memorizzata = RecordPassword(memorizzata.mid(3));
    }
    QCOMPARE(PasswordCorrisponde(digitata, memorizzata), giusta);
}

void TestPassword::verifica_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("chiesta");
    QTest::addColumn<bool>("risposta");
    QTest::addColumn<bool>("verificata");
    // The empty statement means that no row is inserted; the slot skips Esegui for it.
    QTest::newRow("nessuna riga") << "" << false << false << true;
    // The insert leaves Password out, so the row exists with no value in that field. It must count
    // as no password, like the empty text in the next row.
    QTest::newRow("password nulla")
        << "INSERT INTO Configurazioni (Tel) VALUES ('1')" << false << false << true;
    QTest::newRow("password vuota")
        << "INSERT INTO Configurazioni (Password) VALUES ('')" << false << false << true;
    QTest::newRow("password, accettata")
        << "INSERT INTO Configurazioni (Password) VALUES ('x')" << true << true << true;
    QTest::newRow("password, rifiutata")
        << "INSERT INTO Configurazioni (Password) VALUES ('x')" << true << false << false;
}

void TestPassword::verifica() {
    QFETCH(QString, sql);
    QFETCH(bool, chiesta);
    QFETCH(bool, risposta);
    QFETCH(bool, verificata);
    ArchivioTemporaneo a;
    if (!sql.isEmpty()) {
        a.Esegui(sql);
    }
    // The flag starts as the opposite of what is expected, so a gate that leaves it alone fails in
    // every row. In "password, rifiutata" it starts true and has to be cleared.
    a.c.PasswordVerificata = !verificata;
    int domande = 0;
    // The result must be ok even when the answer is no: a refusal shows in PasswordVerificata,
    // while the error is kept for an archive that can't be read.
    QVERIFY(VerificaPassword(a.c, [&] {
                ++domande;
                return risposta;
            }).ok());
    // The user is asked exactly once when a password is stored, and not at all otherwise.
    QCOMPARE(domande, chiesta ? 1 : 0);
    QCOMPARE(a.c.PasswordVerificata, verificata);
}

void TestPassword::verificaArchivioMancante() {
    ArchivioTemporaneo a(false);
    // The flag starts true and the question would answer yes, so only the error path can leave it
    // false.
    a.c.PasswordVerificata = true;
    const ErroreDB e = VerificaPassword(a.c, [] { return true; });
    QCOMPARE(e.codice, CodiciErrore::FileNonTrovato);
    QVERIFY(!a.c.PasswordVerificata);

    // A missing table is an error too and must not be taken for an archive without a password,
    // which would open the gate.
    ArchivioTemporaneo senzaTabella;
    senzaTabella.Esegui(QStringLiteral("DROP TABLE Configurazioni"));
    QCOMPARE(VerificaPassword(senzaTabella.c, [] { return true; }).codice,
             CodiciErrore::TabellaNonTrovata);
    QVERIFY(!senzaTabella.c.PasswordVerificata);
}

void TestPassword::imposta_data() {
    QTest::addColumn<bool>("riga");
    QTest::addColumn<QString>("nuova");
    QTest::addColumn<int>("righe");
    QTest::addColumn<QString>("attesa");  // "#H:x": a record of x
    // Clearing a password that was never stored must not create a configuration row: the count
    // stays 0.
    QTest::newRow("senza riga, vuota: nulla") << false << "" << 0 << "";
    QTest::newRow("senza riga: una riga con il record") << false << "Nuova" << 1 << "#H:Nuova";
    QTest::newRow("con riga: il record") << true << "Nuova" << 1 << "#H:Nuova";
    // The row stays, because it holds the company's other data; only its password goes.
    QTest::newRow("con riga, vuota: tolta") << true << "" << 1 << "";
}

void TestPassword::imposta() {
    QFETCH(bool, riga);
    QFETCH(QString, nuova);
    QFETCH(int, righe);
    QFETCH(QString, attesa);
    ArchivioTemporaneo a;
    if (riga) {
        a.Esegui(QStringLiteral(
            "INSERT INTO Configurazioni (RagSociale, Password) VALUES ('Ditta', 'vecchia')"));
    }
    QVERIFY(ImpostaPassword(a.c, nuova).ok());
    QCOMPARE(a.Valore(QStringLiteral("SELECT COUNT(*) FROM Configurazioni")).toInt(), righe);
    // Without a row there is nothing more to read.
    if (righe == 0) {
        return;
    }
    const QString memorizzata =
        a.Valore(QStringLiteral("SELECT Password FROM Configurazioni")).toString();
    // A new record has a new salt, so it is checked by its form and by matching the plain text. An
    // emptied field is compared directly; toString gives an empty text for NULL as well.
    if (attesa.startsWith(QLatin1String("#H:"))) {
        QVERIFY(RecordHash(memorizzata));
        QVERIFY(PasswordCorrisponde(attesa.mid(3), memorizzata));
    } else {
        QCOMPARE(memorizzata, attesa);
    }
    // Setting the password must leave the other columns of the row as they were.
    if (riga) {
        QCOMPARE(a.Valore(QStringLiteral("SELECT RagSociale FROM Configurazioni")).toString(),
                 QStringLiteral("Ditta"));
    }
}

void TestPassword::finestra_data() {
    QTest::addColumn<QString>("memorizzata");  // "#H:x": a record of x
    QTest::addColumn<QString>("digitata");
    QTest::addColumn<QString>("come");  // "invio", "conferma", "annulla"
    QTest::addColumn<bool>("accettata");
    QTest::addColumn<int>("uscita");  // -1: the program goes on
    QTest::newRow("record, invio") << "#H:Segreta"
                                   << "Segreta"
                                   << "invio" << true << -1;
    QTest::newRow("record, conferma") << "#H:Segreta"
                                      << "Segreta"
                                      << "conferma" << true << -1;
    QTest::newRow("record, maiuscole diverse") << "#H:Segreta"
                                               << "SEGRETA"
                                               << "invio" << false << 1;
    QTest::newRow("in chiaro, esatta") << "vecchia"
                                       << "vecchia"
                                       << "conferma" << true << -1;
    QTest::newRow("in chiaro, sbagliata") << "vecchia"
                                          << "vecchio"
                                          << "conferma" << false << 1;
    // The right password is typed before Annulla is pressed, which shows that cancelling ignores
    // the box.
    QTest::newRow("annulla") << "#H:Segreta"
                             << "Segreta"
                             << "annulla" << false << 0;
}

void TestPassword::finestra() {
    QFETCH(QString, memorizzata);
    QFETCH(QString, digitata);
    QFETCH(QString, come);
    QFETCH(bool, accettata);
    QFETCH(int, uscita);
    ArchivioTemporaneo a;
    if (memorizzata.startsWith(QLatin1String("#H:"))) {
        memorizzata = RecordPassword(memorizzata.mid(3));
    }
    a.Esegui(QStringLiteral("INSERT INTO Configurazioni (Password) VALUES (?)"), {memorizzata});
    QList<int> uscite;
    // Collects the exit codes instead of ending the process, so the test can check both the code
    // and how many times it was given.
    a.c.Termina = [&](int codice) { uscite << codice; };

    F_Pass f(a.c);
    QCOMPARE(f.windowTitle(), QStringLiteral("Password"));
    auto* box = Controllo<QLineEdit>(&f, "Password");
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    QCOMPARE(Controllo<QPushButton>(&f, "Command1")->text(), QStringLiteral("Conferma"));
    QCOMPARE(Controllo<QPushButton>(&f, "Command2")->text(), QStringLiteral("Annulla"));
    // The window has to be on screen here, or the later check that it is hidden would prove
    // nothing.
    QVERIFY(Mostrata(&f));
    QTest::keyClicks(box, digitata);
    if (come == QLatin1String("invio")) {
        QTest::keyClick(box, Qt::Key_Return);
    } else if (come == QLatin1String("conferma")) {
        QTest::mouseClick(Controllo<QPushButton>(&f, "Command1"), Qt::LeftButton);
    } else {
        QTest::mouseClick(Controllo<QPushButton>(&f, "Command2"), Qt::LeftButton);
    }
    // A QDialog starts with the result Rejected, so for a refusal this line proves little alone;
    // the next one shows that the window really closed.
    QCOMPARE(f.result(), accettata ? QDialog::Accepted : QDialog::Rejected);
    QVERIFY(!f.isVisible());
    QCOMPARE(a.c.PasswordVerificata, accettata);
    // The list must be empty when the program goes on and hold one code otherwise: 1 for a wrong
    // password, 0 for a cancel.
    QCOMPARE(uscite, uscita < 0 ? QList<int>{} : QList<int>{uscita});
    // The typed text does not stay in the box.
    QVERIFY(box->text().isEmpty());
    // Only a wrong password brings up a message, and only one; a cancel and a right password stay
    // silent.
    if (uscita == 1) {
        QCOMPARE(a.dialoghi.Testi(), QStringList{QStringLiteral("PASSWORD ERRATA")});
        QCOMPARE(a.dialoghi.chiesti.front().icona, Icona::Errore);
    } else {
        QVERIFY(a.dialoghi.chiesti.isEmpty());
    }
}

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
