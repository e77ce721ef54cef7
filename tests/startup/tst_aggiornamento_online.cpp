// "Aggiornamento on line" in the startup window: the question, the hand-off file and the updater's
// working copy in the shared folder, and the start of that copy.
#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "core/Compilazione.h"
#include "startup/AggiornamentoOnLine.h"
#include "startup/AmbienteAvvio.h"
#include "startup/ui/AvvioSelezione.h"
#include "support/Radice.h"
#include "support/Strumenti.h"

namespace {
// Scripted dialogs that also note, at the moment each message is shown, what the shared folder's
// hand-off file holds and which control has the focus.
class DialoghiOsservati : public DialoghiScriptati {
  public:
    QString fileOsservato;
    QList<QByteArray> fileAlMessaggio;
    QStringList fuocoAlMessaggio;
    Risposta Messaggio(const QString& testo, Icona icona, Pulsanti pulsanti,
                       const QString& titolo) override {
        fileAlMessaggio << LeggiFile(fileOsservato);
        const QWidget* fuoco = QApplication::focusWidget();
        fuocoAlMessaggio << (fuoco ? fuoco->objectName() : QString());
        return DialoghiScriptati::Messaggio(testo, icona, pulsanti, titolo);
    }
};

const QString Domanda = QStringLiteral("Controllare su internet la presenza di aggiornamenti?");

QMap<QString, QByteArray> Fotografia(const QString& cartella) {
    QMap<QString, QByteArray> foto;
    QDirIterator giro(cartella, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (giro.hasNext()) {
        const QString f = giro.next();
        foto.insert(f, QByteArray::number(static_cast<int>(QFile::permissions(f)), 16) + ' ' +
                           LeggiFile(f));
    }
    return foto;
}
}  // namespace

// Each test makes its own AmbienteAvvio, puts the updater in place if it needs one, opens the
// window with Apri, queues an answer and clicks the button. The dialogs are shared by the tests
// through dialoghi_, which is why init has to empty them.
class TestAggiornamentoOnLine : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void rispostaNoNonScriveNulla();
    void aggiornatoreMancante();
    void avviaLaCopia_data();
    void avviaLaCopia();
    void cartellaCondivisaNonScrivibile();
    void cartellaCondivisaPiena();

  private:
    // The window on the environment, with an archive to choose (OK enabled), shown until its first
    // activation has run.
    std::unique_ptr<AvvioSelezione> Apri(AmbienteAvvio& a);
    // A stand-in for the updater in the program's folder: it notes its arguments and its own path.
    void MettiAggiornatore(AmbienteAvvio& a);
    QByteArray ProgrammaInfAtteso(const AmbienteAvvio& a) const;
    // The marker lies beside the shared folder, not in it, so it does not disturb the checks on
    // what that folder contains.
    QString Segno(const AmbienteAvvio& a) const { return a.Sotto(QStringLiteral("avviato")); }

    DialoghiOsservati dialoghi_;
};

// Qt Test runs this before each test function and each data row. The two lists belong to the
// derived class, so the base class's Azzera cannot empty them.
void TestAggiornamentoOnLine::init() {
    dialoghi_.Azzera();
    dialoghi_.fileAlMessaggio.clear();
    dialoghi_.fuocoAlMessaggio.clear();
}

std::unique_ptr<AvvioSelezione> TestAggiornamentoOnLine::Apri(AmbienteAvvio& a) {
    AmbienteAvvio::CreaArchivio(a.Archivi() + QStringLiteral("/Archivio.mdb"));
    // Takes the place of the environment's own dialogs, so the messages are found in dialoghi_ and
    // a.dialoghi stays unused. Done before the window is built on the context.
    a.c.dialoghi = &dialoghi_;
    dialoghi_.fileOsservato = a.condivisa + QStringLiteral("/Programma.inf");
    auto w = std::make_unique<AvvioSelezione>(a.c);
    w->show();
    // The Qt Test macros leave the function with a bare return, which a function returning a
    // pointer does not allow; the lambda gives them a void one. The window must also be active, or
    // no control would have the focus that DialoghiOsservati records.
    [&] {
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Tarvenna ver." TARVENNA_VERSIONE));
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }();
    return w;
}

void TestAggiornamentoOnLine::MettiAggiornatore(AmbienteAvvio& a) {
    qputenv("TARVENNA_PROVA_SEGNO", Segno(a).toUtf8());
    const QString aggiornatore = a.programma + QLatin1Char('/') + NomeAggiornatore;
    QFile::remove(aggiornatore);
    QVERIFY(QFile::copy(QStringLiteral(TARVENNA_SEGNA_AVVIO), aggiornatore));
    QVERIFY(QFile::setPermissions(aggiornatore, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ExeGroup));
}

QByteArray TestAggiornamentoOnLine::ProgrammaInfAtteso(const AmbienteAvvio& a) const {
    return "[Programma]\r\nProgramma=Tarvenna\r\nVersione=" TARVENNA_VERSIONE "\r\nPercorso=" +
           QDir::toNativeSeparators(a.programma).toUtf8() + "\r\n";
}

void TestAggiornamentoOnLine::rispostaNoNonScriveNulla() {
    AmbienteAvvio a;
    MettiAggiornatore(a);
    auto w = Apri(a);
    QVERIFY(ScriviFile(a.condivisa + QStringLiteral("/Programma.inf"),
                       "[Programma]\r\nVersione=1.0\r\n"));
    QVERIFY(ScriviFile(a.condivisa + QLatin1Char('/') + NomeCopiaAggiornatore, "vecchia"));
    const auto prima = Fotografia(a.dir.path());

    dialoghi_.risposte << Risposta::No;
    QTest::mouseClick(Controllo<QPushButton>(w.get(), "AggiornamentoOnLine"), Qt::LeftButton);

    QCOMPARE(dialoghi_.Testi(), QStringList{Domanda});
    QCOMPARE(dialoghi_.chiesti.front().icona, Icona::Domanda);
    QCOMPARE(dialoghi_.chiesti.front().pulsanti, Pulsanti::SiNo);
    // The focus went to OK before the question.
    QCOMPARE(dialoghi_.fuocoAlMessaggio, QStringList{QStringLiteral("OK")});
    QTest::qWait(200);
    QCOMPARE(Fotografia(a.dir.path()), prima);
    QVERIFY(!QFileInfo::exists(Segno(a)));
}

void TestAggiornamentoOnLine::aggiornatoreMancante() {
    AmbienteAvvio a;
    auto w = Apri(a);
    QVERIFY(ScriviFile(a.condivisa + QStringLiteral("/Programma.inf"),
                       "[Altro]\r\nChiave=valore\r\n[Programma]\r\nVersione=1.0\r\n"));

    dialoghi_.risposte << Risposta::Si;
    QTest::mouseClick(Controllo<QPushButton>(w.get(), "AggiornamentoOnLine"), Qt::LeftButton);

    QCOMPARE(dialoghi_.Testi(), (QStringList{Domanda, QStringLiteral("Funzione non disponibile")}));
    QCOMPARE(dialoghi_.chiesti.at(1).icona, Icona::Avviso);
    // Rewritten whole, and already when the message was shown.
    QCOMPARE(dialoghi_.fileAlMessaggio.at(1), ProgrammaInfAtteso(a));
    QCOMPARE(LeggiFile(a.condivisa + QStringLiteral("/Programma.inf")), ProgrammaInfAtteso(a));
    QVERIFY(!QFileInfo::exists(a.condivisa + QLatin1Char('/') + NomeCopiaAggiornatore));
}

void TestAggiornamentoOnLine::avviaLaCopia_data() {
    QTest::addColumn<bool>("usatoPrima");
    QTest::newRow("prima volta") << false;
    // A second use replaces both files: the hand-off file whole, the copy by the updater's bytes.
    QTest::newRow("seconda volta") << true;
}

void TestAggiornamentoOnLine::avviaLaCopia() {
    QFETCH(bool, usatoPrima);
    AmbienteAvvio a;
    MettiAggiornatore(a);
    auto w = Apri(a);
    const QString copia = a.condivisa + QLatin1Char('/') + NomeCopiaAggiornatore;
    if (usatoPrima) {
        QVERIFY(ScriviFile(a.condivisa + QStringLiteral("/Programma.inf"),
                           "[Programma]\r\nProgramma=Vecchio\r\nVersione=1.0\r\nPercorso=/"
                           "altrove\r\nAltro=1\r\n[Altra]\r\nX=1\r\n"));
        QVERIFY(ScriviFile(copia, "una versione vecchia dell'aggiornatore, più lunga"));
    }

    dialoghi_.risposte << Risposta::Si;
    QTest::mouseClick(Controllo<QPushButton>(w.get(), "AggiornamentoOnLine"), Qt::LeftButton);

    QCOMPARE(dialoghi_.Testi(), QStringList{Domanda});
    QCOMPARE(LeggiFile(a.condivisa + QStringLiteral("/Programma.inf")), ProgrammaInfAtteso(a));
    QCOMPARE(LeggiFile(copia), LeggiFile(a.programma + QLatin1Char('/') + NomeAggiornatore));
    QVERIFY(QFileInfo(copia).isExecutable());
    // The copy was started, with no arguments; the window did not wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(Segno(a)), 10000);
    QCOMPARE(LeggiFile(Segno(a)), "0 " + QDir::toNativeSeparators(copia).toUtf8() + '\n');
    QCOMPARE(QDir(a.condivisa).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("Programma.inf"), NomeCopiaAggiornatore}));
}

void TestAggiornamentoOnLine::cartellaCondivisaNonScrivibile() {
    // A shared folder under a regular file can be neither created nor written, not even by root.
    AmbienteAvvio a;
    QVERIFY(ScriviFile(a.Sotto(QStringLiteral("file")), "un file"));
    a.condivisa = a.Sotto(QStringLiteral("file/MVShared"));
    qputenv("TARVENNA_CONDIVISA", a.condivisa.toUtf8());
    MettiAggiornatore(a);
    auto w = Apri(a);

    dialoghi_.risposte << Risposta::Si;
    QTest::mouseClick(Controllo<QPushButton>(w.get(), "AggiornamentoOnLine"), Qt::LeftButton);

    QCOMPARE(dialoghi_.Testi().size(), 2);
    QCOMPARE(dialoghi_.Testi().front(), Domanda);
    // The message names the folder and, in brackets, why it could not be written.
    QVERIFY2(dialoghi_.Ultimo().startsWith(
                 QStringLiteral("Impossibile preparare l'aggiornamento: la cartella condivisa "
                                "\"%1\" non può essere scritta (")
                     .arg(QDir::toNativeSeparators(a.condivisa))) &&
                 dialoghi_.Ultimo().endsWith(QStringLiteral(").")),
             qPrintable(dialoghi_.Ultimo()));
    QCOMPARE(dialoghi_.chiesti.at(1).icona, Icona::Errore);
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(Segno(a)));
}

void TestAggiornamentoOnLine::cartellaCondivisaPiena() {
    if (!ComeRadice()) {
        QSKIP("serve root per montare un file system piccolo");
    }
    AmbienteAvvio a;
    QVERIFY(QDir().mkpath(a.condivisa));
    QVERIFY(QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=64k"), QStringLiteral("tmpfs"), a.condivisa}) ==
            0);
    const auto smonta =
        qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {a.condivisa}); });
    QVERIFY(ScriviFile(a.condivisa + QStringLiteral("/Programma.inf"),
                       "[Programma]\r\nVersione=1.0\r\n"));
    QVERIFY(ScriviFile(a.condivisa + QLatin1Char('/') + NomeCopiaAggiornatore, "vecchia"));
    {
        // Everything else the folder holds.
        QFile riempi(a.condivisa + QStringLiteral("/riempimento"));
        QVERIFY(riempi.open(QIODevice::WriteOnly));
        const QByteArray blocco(1024, 'r');
        while (riempi.write(blocco) == blocco.size() && riempi.flush()) {
        }
    }
    MettiAggiornatore(a);
    auto w = Apri(a);
    const auto prima = Fotografia(a.condivisa);

    dialoghi_.risposte << Risposta::Si;
    QTest::mouseClick(Controllo<QPushButton>(w.get(), "AggiornamentoOnLine"), Qt::LeftButton);

    QCOMPARE(dialoghi_.Testi().size(), 2);
    QCOMPARE(dialoghi_.Ultimo(), QStringLiteral("Impossibile preparare l'aggiornamento: la "
                                                "cartella condivisa \"%1\" non può essere "
                                                "scritta (No space left on device).")
                                     .arg(a.condivisa));
    // The old hand-off file and copy are whole, and nothing else was left there.
    QCOMPARE(Fotografia(a.condivisa), prima);
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(Segno(a)));
}

// The moc include below is needed because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestAggiornamentoOnLine)
#include "tst_aggiornamento_online.moc"
