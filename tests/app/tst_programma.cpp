// The road between the windows as the real program runs it: inside the application's event loop,
// with real message boxes that the user closes. A window hidden while a message box is the only
// one on screen is where Qt would end the program by itself. (Once Qt has ended a loop that way
// it does not run cleanly again in the same process: rows after such a failure may fail too.)
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/Programma.h"
#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "core/Compilazione.h"
#include "core/ui/DialoghiQt.h"
#include "startup/AmbienteAvvio.h"
#include "startup/ui/AvvioSelezione.h"
#include "support/Strumenti.h"

namespace {
// Closes every message box the program shows with its default button, as a user confirming it
// does, and keeps what they said.
class Utente : public QObject {
  public:
    Utente() {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->isVisible()) {
                letti << box->text();
                box->defaultButton() ? box->defaultButton()->click() : box->accept();
            }
        });
        timer_.start();
    }
    QStringList letti;

  private:
    QTimer timer_;
};
}  // namespace

class TestProgramma : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // A row that failed half-way leaves its main window behind: it would keep the next row's
    // program alive whatever the road does.
    void cleanup() {
        QList<QPointer<QWidget>> rimaste;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->parentWidget() == nullptr) {
                rimaste << w;
            }
        }
        for (const QPointer<QWidget>& w : rimaste) {
            delete w.data();
        }
    }
    void okSuUnArchivioDaCreareORiparare_data();
    void okSuUnArchivioDaCreareORiparare();
};

void TestProgramma::okSuUnArchivioDaCreareORiparare_data() {
    QTest::addColumn<QString>("caso");
    // Made by another tool with only the configuration table: repaired.
    QTest::newRow("solo configurazioni") << "configurazioni";
    // An archive of an older version, without its stamp table.
    QTest::newRow("senza TabellaVersione") << "senzaversione";
    // Gone between the choice and OK: created anew, empty.
    QTest::newRow("cancellato prima di OK") << "cancellato";
    // The whole archives folder gone: the default archive is created instead.
    QTest::newRow("cartella rimossa prima di OK") << "cartella";
}

void TestProgramma::okSuUnArchivioDaCreareORiparare() {
    QFETCH(QString, caso);
    AmbienteAvvio a;
    DialoghiQt dialoghi;
    a.c.dialoghi = &dialoghi;
    a.c.ElaboraEventi = [] { QApplication::processEvents(); };
    const QString cartella =
        caso == QLatin1String("cartella") ? a.Sotto(QStringLiteral("Altrove")) : a.Archivi();
    const QString ditta = cartella + QStringLiteral("/Ditta.mdb");
    QDir().mkpath(cartella);
    if (caso == QLatin1String("configurazioni")) {
        // As the sqlite3 shell leaves it: outside the program's routines.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), caso);
            db.setDatabaseName(ditta);
            QVERIFY(db.open());
            for (const char* sql :
                 {"CREATE TABLE Configurazioni (Indice integer primary key, PercorsoBackup text, "
                  "SalvataggioAutomatico integer)",
                  "CREATE TABLE TabellaMovimenti (Indice integer primary key, Descrizione text)",
                  "CREATE TABLE TabellaCliFor (Indice integer primary key, RagioneSociale text)"}) {
                QVERIFY(QSqlQuery(db).exec(QLatin1String(sql)));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(caso);
    } else {
        AmbienteAvvio::CreaArchivio(ditta);
        if (caso == QLatin1String("senzaversione")) {
            Archivio(ditta).Esegui(QStringLiteral("DROP TABLE TabellaVersione"));
        }
    }

    Programma programma(a.c);
    Utente utente;
    bool arrivato = false;
    QTimer::singleShot(0, this, [&] {
        programma.Avvia({});
        auto* avvio = static_cast<AvvioSelezione*>(programma.Avvio());
        QTRY_COMPARE(avvio->windowTitle(), QStringLiteral("Tarvenna ver." TARVENNA_VERSIONE));
        avvio->ImpostaPercorso(cartella);
        QTRY_COMPARE(avvio->Nome(), QStringLiteral("Ditta.mdb"));
        if (caso == QLatin1String("cancellato")) {
            QVERIFY(QFile::remove(ditta));
        } else if (caso == QLatin1String("cartella")) {
            QVERIFY(QDir(cartella).removeRecursively());
        }
        QTest::mouseClick(Controllo<QPushButton>(avvio, "OK"), Qt::LeftButton);
        arrivato = true;
        // Past the road: what the user now sees is the main window.
        QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
    });
    QCOMPARE(QApplication::exec(), 7);
    QVERIFY(arrivato);

    QVERIFY2(utente.letti.contains(QStringLiteral("ESEGUITA CREAZIONE DATABASE")),
             qPrintable(utente.letti.join(QLatin1Char('|'))));
    QVERIFY(a.terminazioni.isEmpty());
    QWidget* principale = programma.Principale();
    QVERIFY(principale);
    QVERIFY(principale->isVisible());
    QVERIFY(!programma.Avvio()->isVisible());
    const QString aperto =
        caso == QLatin1String("cartella") ? a.Archivi() + QStringLiteral("/Archivio.mdb") : ditta;
    // The archive's path as it came: from the startup window (Windows' form there) or from the
    // configuration.
    QCOMPARE(QDir::toNativeSeparators(a.c.PercorsoArchivio), QDir::toNativeSeparators(aperto));
    Archivio archivio(aperto);
    for (const DefinizioneTabella* tabella : Schema::Tabelle()) {
        QVERIFY2(archivio.EsisteTabella(QString::fromLatin1(tabella->nome)), tabella->nome);
    }
    QCOMPARE(archivio.Valore(QStringLiteral("SELECT count(*) FROM TabellaVersione")).toInt(), 1);
}

QTEST_MAIN(TestProgramma)
#include "tst_programma.moc"
