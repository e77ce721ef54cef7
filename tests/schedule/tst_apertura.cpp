// The main window's load without the window: which failure of a step creates the archive, stops
// the load or lets it go on; the steps' order; the one wait for a busy archive; the password gate.
#include <QTest>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "schedule/Apertura.h"
#include "support/ArchivioTemporaneo.h"

// Runs ApriScadenzario on a temporary archive with no window: the steps in c.passiApertura are
// replaced by lambdas that record their calls, and the structure check is passed in as a callback.
// DecisionePasso is checked alone, code by code, and then the same decisions are checked through
// the whole load, where the outcome, the error handed back and the list of steps that ran must
// agree.
class TestApertura : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void decisione_data();
    void decisione();
    void ordineDeiPassi();
    void passoCheFallisce_data();
    void passoCheFallisce();
    void occupatoOltreLAttesa();
    void password_data();
    void password();
    void archivioMancante();
    void archivioPiuRecente();
};

namespace {
using namespace CodiciErrore;

// The steps of c.passiApertura, each writing its name into `fatti` and failing with what
// `esiti` gives for it (nothing: success).
void PassiRegistrati(Contesto& c, QStringList& fatti, const QMap<QString, int>& esiti) {
    // The returned step outlives this call, because it is stored in c.passiApertura. So `esiti` is
    // captured by copy, as callers pass a temporary map, while `fatti` is captured by reference
    // and must stay alive until the load is over.
    auto passo = [&fatti, esiti](const QString& nome) {
        return [&fatti, esiti, nome]() -> ErroreDB {
            fatti << nome;
            // A step that is not in the map gets Nessuno, so a test names just the step that has
            // to fail.
            const int codice = esiti.value(nome, Nessuno);
            return {codice, codice == Nessuno ? QString() : QStringLiteral("guasto %1").arg(nome)};
        };
    };
    c.passiApertura.CaricaConfigurazione = passo(QStringLiteral("configurazione"));
    // The gate reads the outcome from PasswordVerificata, apart from the error code, so the flag
    // is set before the recorded step gives its result. Without it a step that succeeds would
    // still count as a refused password.
    c.passiApertura.VerificaPassword = [&c, f = passo(QStringLiteral("password"))] {
        c.PasswordVerificata = true;
        return f();
    };
    c.passiApertura.StampantePredefinita = passo(QStringLiteral("stampante"));
    c.passiApertura.ControllaSalvataggioAutomatico = passo(QStringLiteral("salvataggio"));
}

// The callback keeps a reference to `c` and runs CreaDB when the load calls it, not here, so `c`
// must outlive the load.
std::function<EsitoControllo()> Controllo(Contesto& c) {
    return [&c] { return CreaDB(c, {}, false); };
}
}  // namespace

void TestApertura::decisione_data() {
    QTest::addColumn<int>("codice");
    QTest::addColumn<int>("passo");
    // The enum values go through the table as int, which QTest can store, compare and print
    // without a metatype declaration.
    const int continua = int(PassoApertura::Continua);
    const int crea = int(PassoApertura::CreaArchivio);
    const int abbandona = int(PassoApertura::Abbandona);
    QTest::newRow("riuscito") << Nessuno << continua;
    // Two codes lead to creation, a missing file and a missing table; the other failures in this
    // table either stop the load or let it continue.
    QTest::newRow("file mancante") << FileNonTrovato << crea;
    QTest::newRow("tabella mancante") << TabellaNonTrovata << crea;
    QTest::newRow("occupato: oggetto mancante") << OggettoMancante << abbandona;
    QTest::newRow("occupato: apertura negata") << AperturaNegata << abbandona;
    QTest::newRow("occupato: record bloccato") << RecordBloccato << abbandona;
    QTest::newRow("occupato: blocco esclusivo") << BloccoEsclusivo << abbandona;
    QTest::newRow("non un archivio") << NonUnArchivio << abbandona;
    QTest::newRow("danneggiato") << ArchivioDanneggiato << abbandona;
    QTest::newRow("cartella non accessibile") << CartellaNonAccessibile << abbandona;
    QTest::newRow("percorso troppo lungo") << PercorsoTroppoLungo << abbandona;
    QTest::newRow("server non raggiungibile") << ServerNonRaggiungibile << abbandona;
    QTest::newRow("accesso negato dal server") << AccessoNegato << abbandona;
    QTest::newRow("password del server non data") << PasswordRichiesta << abbandona;
    // Failures of one step that the next steps can live with.
    QTest::newRow("campo mancante") << CampoNonTrovato << continua;
    QTest::newRow("sola lettura") << SolaLettura << continua;
    QTest::newRow("disco pieno") << DiscoPieno << continua;
    QTest::newRow("cartella inesistente") << PercorsoNonValido << continua;
    QTest::newRow("generico") << ErroreGenerico << continua;
}

void TestApertura::decisione() {
    QFETCH(int, codice);
    QFETCH(int, passo);
    QCOMPARE(int(DecisionePasso(codice)), passo);
}

void TestApertura::ordineDeiPassi() {
    ArchivioTemporaneo t;
    QStringList fatti;
    PassiRegistrati(t.c, fatti, {});
    const RisultatoApertura r = ApriScadenzario(t.c, Controllo(t.c));
    QCOMPARE(int(r.esito), int(EsitoApertura::Aperta));
    QVERIFY(r.errore.ok());
    QCOMPARE(fatti, (QStringList{QStringLiteral("configurazione"), QStringLiteral("password"),
                                 QStringLiteral("stampante"), QStringLiteral("salvataggio")}));
    // A load that succeeds asks the user nothing.
    QVERIFY(t.dialoghi.chiesti.isEmpty());
}

// A step that fails stops the load there (nothing after it runs) or lets it go on, by its code.
void TestApertura::passoCheFallisce_data() {
    QTest::addColumn<QString>("passo");
    QTest::addColumn<int>("codice");
    QTest::addColumn<int>("esito");
    QTest::addColumn<QStringList>("fatti");
    const QStringList tutti{QStringLiteral("configurazione"), QStringLiteral("password"),
                            QStringLiteral("stampante"), QStringLiteral("salvataggio")};
    // mid(0, 1) keeps the first name alone: the failing step is recorded, and nothing after it.
    QTest::newRow("configurazione senza tabella")
        << "configurazione" << TabellaNonTrovata << int(EsitoApertura::CreaArchivio)
        << tutti.mid(0, 1);
    QTest::newRow("configurazione su un file che non e' un archivio")
        << "configurazione" << NonUnArchivio << int(EsitoApertura::Abbandonata) << tutti.mid(0, 1);
    QTest::newRow("password su un archivio danneggiato")
        << "password" << ArchivioDanneggiato << int(EsitoApertura::Abbandonata) << tutti.mid(0, 2);
    QTest::newRow("stampante con un campo mancante: si prosegue")
        << "stampante" << CampoNonTrovato << int(EsitoApertura::Aperta) << tutti;
    // The last step fails, so all four names are recorded just as in a load that succeeds; here
    // the outcome alone tells that the load was given up.
    QTest::newRow("salvataggio su una cartella non accessibile")
        << "salvataggio" << CartellaNonAccessibile << int(EsitoApertura::Abbandonata) << tutti;
}

void TestApertura::passoCheFallisce() {
    QFETCH(QString, passo);
    QFETCH(int, codice);
    QFETCH(int, esito);
    QFETCH(QStringList, fatti);
    ArchivioTemporaneo t;
    QStringList registrati;
    PassiRegistrati(t.c, registrati, {{passo, codice}});
    const RisultatoApertura r = ApriScadenzario(t.c, Controllo(t.c));
    QCOMPARE(int(r.esito), esito);
    QCOMPARE(registrati, fatti);
    // When the load goes on after a failure the row expects Aperta, and the error is not compared.
    // Otherwise code and description must be those of the failing step, for example "guasto
    // password", handed back unchanged.
    if (esito != int(EsitoApertura::Aperta)) {
        QCOMPARE(r.errore.codice, codice);
        QCOMPARE(r.errore.descrizione, QStringLiteral("guasto %1").arg(passo));
    }
}

// A busy archive is tried again, with the wait notice, until the one wait runs out; then the
// load stops with the busy failure and the later steps do not run.
void TestApertura::occupatoOltreLAttesa() {
    ArchivioTemporaneo t;
    // A fifth of a second leaves room for some retries and keeps the test short.
    t.c.AttesaMassimaSecondi = 0.2;
    QStringList fatti;
    PassiRegistrati(t.c, fatti, {{QStringLiteral("stampante"), BloccoEsclusivo}});
    const RisultatoApertura r = ApriScadenzario(t.c, Controllo(t.c));
    QCOMPARE(int(r.esito), int(EsitoApertura::Abbandonata));
    QCOMPARE(r.errore.codice, BloccoEsclusivo);
    // The step writes its name at each call, so more than one entry shows that the busy step
    // itself was run again.
    QVERIFY(fatti.count(QStringLiteral("stampante")) > 1);
    QVERIFY(!fatti.contains(QStringLiteral("salvataggio")));
    QVERIFY(t.attese > 0);
}

void TestApertura::password_data() {
    QTest::addColumn<bool>("gate");
    QTest::addColumn<bool>("accetta");
    QTest::addColumn<bool>("ritorno");
    QTest::addColumn<int>("esito");
    QTest::addColumn<bool>("chiesta");
    QTest::newRow("nessun controllo: accettata")
        << false << false << false << int(EsitoApertura::Aperta) << false;
    QTest::newRow("data") << true << true << false << int(EsitoApertura::Aperta) << true;
    QTest::newRow("rifiutata") << true << false << false << int(EsitoApertura::PasswordRifiutata)
                               << true;
    // `accetta` is false here on purpose: had the gate been called, it would have cleared
    // PasswordVerificata and given the outcome of the "rifiutata" row. Aperta therefore shows that
    // the step was skipped.
    QTest::newRow("ritorno dalla configurazione: non richiesta")
        << true << false << true << int(EsitoApertura::Aperta) << false;
}

void TestApertura::password() {
    QFETCH(bool, gate);
    QFETCH(bool, accetta);
    QFETCH(bool, ritorno);
    QFETCH(int, esito);
    QFETCH(bool, chiesta);
    ArchivioTemporaneo t;
    t.c.RitornoDaConfigurazione = ritorno;
    // Coming back from the configuration window, the password was given at the first opening.
    t.c.PasswordVerificata = ritorno;
    bool richiesta = false;
    if (gate) {
        // The step returns success in both cases. A refusal travels in PasswordVerificata alone,
        // which is how the load tells it from a step that failed.
        t.c.passiApertura.VerificaPassword = [&]() -> ErroreDB {
            richiesta = true;
            t.c.PasswordVerificata = accetta;
            return {};
        };
    }
    const RisultatoApertura r = ApriScadenzario(t.c, Controllo(t.c));
    QCOMPARE(int(r.esito), esito);
    QCOMPARE(richiesta, chiesta);
    // The flag is good for one load: left set, it would let the next opening skip the password as
    // well.
    QVERIFY(!t.c.RitornoDaConfigurazione);
}

// No archive at the path: the probe finds it, before the version check could create anything.
void TestApertura::archivioMancante() {
    // With false the fixture gives a path that has no archive behind it.
    ArchivioTemporaneo t(false);
    bool controllato = false;
    // This stands in for the CreaDB check and just notes that it was called, so the test can prove
    // that the load stopped earlier.
    const RisultatoApertura r = ApriScadenzario(t.c, [&] {
        controllato = true;
        return EsitoControllo{};
    });
    QCOMPARE(int(r.esito), int(EsitoApertura::CreaArchivio));
    QCOMPARE(r.errore.codice, FileNonTrovato);
    QVERIFY(!controllato);
    // The load reports that an archive has to be created but does not create it; that is left to
    // the caller.
    QVERIFY(!ArchivioPresente(t.Percorso()));
}

void TestApertura::archivioPiuRecente() {
    ArchivioTemporaneo t;
    // 99.0 is above the version of the program, so the check must stop the load.
    t.Esegui(QStringLiteral("UPDATE TabellaVersione SET Versione = '99.0'"));
    const RisultatoApertura r = ApriScadenzario(t.c, Controllo(t.c));
    QCOMPARE(int(r.esito), int(EsitoApertura::PiuRecente));
    // The stored version must stay as it was: an older program may not write its own number over a
    // newer archive.
    QCOMPARE(t.Valore(QStringLiteral("SELECT Versione FROM TabellaVersione")).toString(),
             QStringLiteral("99.0"));
}

// The guiless main starts a QCoreApplication, which is enough because no case here builds a
// widget.
QTEST_GUILESS_MAIN(TestApertura)
#include "tst_apertura.moc"
