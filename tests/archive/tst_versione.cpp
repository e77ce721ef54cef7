/*
 * Drives ControllaVersione with the program version fixed at 2.0.1 against archives carrying
 * different stamps in TabellaVersione. The structure check is passed in as a callback, so a test
 * can see whether it ran, let it really build tables, or make it report an incomplete result. Each
 * path is judged by the outcome returned, the stamp left in the table and the dialogs shown. The
 * rule underneath is that the stamp moves forward only after a completed check and is never
 * lowered.
 */
#include <QTest>

#include "archive/ControlloStruttura.h"
#include "archive/Versione.h"
#include "support/ArchivioTemporaneo.h"

// The archive's structure stamp against the program's version.
class TestVersione : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void timbri_data();
    void timbri();
    void archivioSenzaTabellaVersione();
    void controlloIncompletoNonTimbra();
    void numeroVersione_data();
    void numeroVersione();
};

void TestVersione::timbri_data() {
    QTest::addColumn<QVariant>("timbro");  // invalid: no row
    QTest::addColumn<int>("esito");
    QTest::addColumn<bool>("controllo");
    QTest::addColumn<QString>("dopo");
    QTest::addColumn<QString>("messaggio");
    const QString aggiornamento = QStringLiteral("E' stato eseguito un aggiornamento");
    // The invalid variant means that no row is inserted. The archive is checked and stamped
    // without a message, since there was no earlier version to update from.
    QTest::newRow("mai timbrato") << QVariant() << int(EsitoVersione::Timbrato) << true << "2.0.1"
                                  << QString();
    QTest::newRow("stessa versione")
        << QVariant(QStringLiteral("2.0.1")) << int(EsitoVersione::Invariato) << false << "2.0.1"
        << QString();
    QTest::newRow("2.0.0 piu vecchio")
        << QVariant(QStringLiteral("2.0.0")) << int(EsitoVersione::Aggiornato) << true << "2.0.1"
        << aggiornamento;
    QTest::newRow("1.9.9 piu vecchio")
        << QVariant(QStringLiteral("1.9.9")) << int(EsitoVersione::Aggiornato) << true << "2.0.1"
        << aggiornamento;
    // Versions are compared as the number left once the dots are dropped: "2.1" is 21, less than
    // 201, so it counts as older than 2.0.1.
    QTest::newRow("2.1 conta 21, piu vecchio")
        << QVariant(QStringLiteral("2.1")) << int(EsitoVersione::Aggiornato) << true << "2.0.1"
        << aggiornamento;
    QTest::newRow("testo vuoto conta 0")
        << QVariant(QStringLiteral("")) << int(EsitoVersione::Aggiornato) << true << "2.0.1"
        << aggiornamento;
    // A newer archive is left alone: no check, the stamp stays at 2.0.2, and the user is told to
    // update the program.
    QTest::newRow("2.0.2 piu recente")
        << QVariant(QStringLiteral("2.0.2")) << int(EsitoVersione::PiuRecente) << false << "2.0.2"
        << QStringLiteral(
               "Attenzione, la versione del database è più aggiornata rispetto a quella "
               "del programma!\r\nEseguire l'aggiornamento del programma (Versione "
               "Database: 2.0.2 Versione Programma: 2.0.1)");
    // 2010 against 201, so the longer text counts as the more recent.
    QTest::newRow("2.0.10 conta 2010, piu recente")
        << QVariant(QStringLiteral("2.0.10")) << int(EsitoVersione::PiuRecente) << false << "2.0.10"
        << QStringLiteral(
               "Attenzione, la versione del database è più aggiornata rispetto a quella "
               "del programma!\r\nEseguire l'aggiornamento del programma (Versione "
               "Database: 2.0.10 Versione Programma: 2.0.1)");
}

void TestVersione::timbri() {
    QFETCH(QVariant, timbro);
    QFETCH(int, esito);
    QFETCH(bool, controllo);
    QFETCH(QString, dopo);
    QFETCH(QString, messaggio);
    ArchivioTemporaneo t(false);
    // The test counts on CreaDB leaving TabellaVersione empty: the row inserted below must be the
    // only one.
    CreaDB(t.c, {}, false);
    if (timbro.isValid()) {
        t.Esegui(QStringLiteral("INSERT INTO TabellaVersione (Versione) VALUES (?)"), {timbro});
    }
    bool controllato = false;
    QCOMPARE(int(ControllaVersione(t.c, QStringLiteral("2.0.1"),
                                   [&] {
                                       // Records that the check was asked for; the default result
                                       // stands for a check that completed.
                                       controllato = true;
                                       return EsitoControllo{};
                                   })),
             esito);
    QCOMPARE(controllato, controllo);
    // An update replaces the stamp in place, so there is still one row, not one for each version.
    QCOMPARE(t.Valore(QStringLiteral("SELECT count(*) FROM TabellaVersione")).toInt(), 1);
    QCOMPARE(t.Valore(QStringLiteral("SELECT Versione FROM TabellaVersione")).toString(), dopo);
    QCOMPARE(t.dialoghi.Ultimo(), messaggio);
}

void TestVersione::archivioSenzaTabellaVersione() {
    ArchivioTemporaneo t;
    // With the table gone there is nowhere to write a stamp. The callback runs CreaDB, which puts
    // the table back, so the check has to come before the stamping.
    t.Esegui(QStringLiteral("DROP TABLE TabellaVersione"));
    const EsitoVersione esito =
        ControllaVersione(t.c, QStringLiteral("2.0.1"), [&] { return CreaDB(t.c, {}, false); });
    QCOMPARE(esito, EsitoVersione::Timbrato);
    QCOMPARE(t.Valore(QStringLiteral("SELECT Versione FROM TabellaVersione")).toString(),
             QStringLiteral("2.0.1"));
    QVERIFY(t.dialoghi.chiesti.isEmpty());
}

void TestVersione::controlloIncompletoNonTimbra() {
    // A table the check could not complete (held by another copy past the wait): the stamp stays
    // as it was, so the next opening checks the archive again.
    ArchivioTemporaneo t(false);
    CreaDB(t.c, {}, false);
    t.Esegui(QStringLiteral("INSERT INTO TabellaVersione (Versione) VALUES ('2.0.0')"));
    ErroreDB errore;
    const EsitoVersione esito = ControllaVersione(
        t.c, QStringLiteral("2.0.1"),
        [] {
            // The 1 makes the result incomplete, unlike the default one used in timbri.
            return EsitoControllo{{}, 1};
        },
        &errore);
    // The failure reaches the caller through the outcome and the errore argument; no dialog is
    // shown for it.
    QCOMPARE(esito, EsitoVersione::Errore);
    QCOMPARE(errore.codice, CodiciErrore::StrutturaIncompleta);
    QCOMPARE(t.Valore(QStringLiteral("SELECT Versione FROM TabellaVersione")).toString(),
             QStringLiteral("2.0.0"));
    QVERIFY(t.dialoghi.chiesti.isEmpty());
}

void TestVersione::numeroVersione_data() {
    QTest::addColumn<QString>("versione");
    QTest::addColumn<double>("numero");
    // The dots drop out and the rest is read as one number: "2.0.1" becomes 201. The parts carry
    // no fixed weight, so "2.0.10" becomes 2010.
    QTest::newRow("2.0.1") << "2.0.1" << 201.0;
    QTest::newRow("2.0.10") << "2.0.10" << 2010.0;
    QTest::newRow("vuoto") << "" << 0.0;
}

void TestVersione::numeroVersione() {
    QFETCH(QString, versione);
    QFETCH(double, numero);
    QCOMPARE(NumeroVersione(versione), numero);
}

QTEST_GUILESS_MAIN(TestVersione)
#include "tst_versione.moc"
