// What the user waits for in the main window, on the offscreen platform: from building the
// window on an archive to its first paint (the whole load: structure probe, version check, the
// first refresh, the value lists), and from Enter in the state box of a typed movement to the
// save done with the grid refreshed. Each set against the same on an empty archive, which is
// the floor a user would call instant.
//
//   bench_finestra CARTELLA [MOVIMENTI ...]     archives made by bench_scadenzario in CARTELLA

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>
#include <vector>

#include "DialoghiMuti.h"
#include "Misure.h"
#include "archive/ControlloStruttura.h"
#include "archive/Versione.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "schedule/ui/F_Tarvenna.h"

namespace {

using misure::Mediana;
using misure::Millisecondi;
QTextStream out(stdout);

// Counts the paints of the window.
class Dipinto : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++volte;
        }
        return false;
    }
    int volte = 0;
};

struct Tempi {
    double apertura = 0;
    double salvataggio = 0;
};

Tempi Misura(const QString& archivio, int volte) {
    std::vector<double> aperture, salvataggi;
    for (int i = 0; i < volte; ++i) {
        Contesto c;
        DialoghiMuti dialoghi(out);
        c.dialoghi = &dialoghi;
        c.PercorsoArchivio = archivio;
        c.ElaboraEventi = [] { QCoreApplication::processEvents(); };
        QElapsedTimer t;
        t.start();
        F_Tarvenna f(c);
        Dipinto dipinto;
        f.installEventFilter(&dipinto);
        if (f.Form_Load() != F_Tarvenna::EsitoCaricamento::Aperta) {
            out << "apertura non riuscita: " << archivio << Qt::endl;
            std::exit(1);
        }
        f.show();
        while (dipinto.volte == 0) {
            QCoreApplication::processEvents();
        }
        aperture.push_back(Millisecondi(t));

        // A new movement typed as a user types it, saved with Enter in the state box.
        f.findChild<QLineEdit*>(QStringLiteral("DataScadenza"))
            ->setText(QStringLiteral("05/03/2027"));
        f.findChild<QLineEdit*>(QStringLiteral("Descrizione"))
            ->setText(QStringLiteral("Prova %1").arg(i));
        f.findChild<QComboBox*>(QStringLiteral("CliFor"))->setEditText(QStringLiteral("Rossi Srl"));
        f.findChild<QLineEdit*>(QStringLiteral("Incasso"))->setText(QStringLiteral("100"));
        auto* stato = f.findChild<QComboBox*>(QStringLiteral("Stato"));
        stato->setEditText(QStringLiteral("Insoluto"));
        stato->setFocus();
        t.restart();
        QTest::keyClick(stato, Qt::Key_Return);
        salvataggi.push_back(Millisecondi(t));
    }
    return {Mediana(aperture), Mediana(salvataggi)};
}
}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "uso: bench_finestra CARTELLA [MOVIMENTI ...]" << Qt::endl;
        return 2;
    }
    const QString cartella = args.takeFirst();
    const std::vector<int> numeri = misure::NumeriMovimenti(args, {10000, 100000, 1000000});

    // The empty archive every figure is set against.
    const QString vuoto = QDir(cartella).filePath(QStringLiteral("Vuoto.mdb"));
    QFile::remove(vuoto);
    {
        Contesto c;
        c.PercorsoArchivio = vuoto;
        CreaDB(c, {}, false);
        ControllaVersione(c, c.VersioneProgramma, {});
    }
    const Tempi base = Misura(vuoto, 5);
    out << QStringLiteral("archivio vuoto: finestra dipinta %1 ms, salvataggio %2 ms")
               .arg(base.apertura, 0, 'f', 1)
               .arg(base.salvataggio, 0, 'f', 1)
        << Qt::endl;
    for (const int numero : numeri) {
        const QString archivio =
            QDir(cartella).filePath(QStringLiteral("Bench-%1.mdb").arg(numero));
        if (!QFile::exists(archivio)) {
            out << archivio << " non c'è: generarlo con bench_scadenzario" << Qt::endl;
            continue;
        }
        // Saves go to a copy, so the archive stays as generated.
        const QString copia =
            QDir(cartella).filePath(QStringLiteral("Finestra-%1.mdb").arg(numero));
        QFile::remove(copia);
        QFile::copy(archivio, copia);
        const Tempi t = Misura(copia, numero >= 1000000 ? 3 : 5);
        QFile::remove(copia);
        out << QStringLiteral(
                   "%1 movimenti: finestra dipinta %2 ms (%3 volte il vuoto), "
                   "salvataggio fino alla griglia aggiornata %4 ms")
                   .arg(numero)
                   .arg(t.apertura, 0, 'f', 1)
                   .arg(t.apertura / base.apertura, 0, 'f', 2)
                   .arg(t.salvataggio, 0, 'f', 1)
            << Qt::endl;
    }
    return 0;
}
