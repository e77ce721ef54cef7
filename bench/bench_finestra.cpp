// What the user waits for in the main window, on the offscreen platform: from building the
// window on an archive to its first screen painted in its final state (the whole load: structure
// probe, version check, the first refresh, the value lists, the due-soon notice, and the rows the
// grid shows read and drawn), and from Enter in the state box of a typed movement to the save
// done with the grid refreshed. Each run on an archive alternates with one on an empty archive,
// the floor a user would call instant, so that a loaded machine weighs on both alike.
//
// "Final" is checked, not assumed: when the time is taken, the count box is filled and every row
// the grid shows is held by its model; then the window's pixels are grabbed, events are let run
// for a while longer, and the pixels grabbed again must be the same. A run whose screen still
// changed after the time was taken is counted and reported.
//
//   bench_finestra CARTELLA [MOVIMENTI ...]     archives made by bench_scadenzario in CARTELLA

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <vector>

#include "DialoghiMuti.h"
#include "Misure.h"
#include "archive/ControlloStruttura.h"
#include "archive/Variabili.h"
#include "archive/Versione.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "schedule/ui/F_Tarvenna.h"

namespace {

using misure::Mediana;
using misure::Millisecondi;
QTextStream out(stdout);

// The first screen as the user sees it once nothing more is coming: the count shown, and every
// row inside the grid's viewport held by the model (not a blank row waiting to be read).
bool Completa(F_Tarvenna& f, QTableView* griglia) {
    if (f.findChild<QLineEdit*>(QStringLiteral("TotaleMovimenti"))->text().isEmpty()) {
        return false;
    }
    const ModelloMovimenti& m = f.Modello();
    if (m.rowCount() == 0) {
        return true;
    }
    int ultima = griglia->rowAt(griglia->viewport()->height() - 1);
    if (ultima < 0) {
        ultima = m.rowCount() - 1;
    }
    return m.Righe().size() > ultima;
}

// Watches the paints of the grid's rows: whether one of them drew a complete screen, judged as
// the paint begins, with what it is about to draw.
class Dipinto : public QObject {
  public:
    Dipinto(F_Tarvenna& f, QTableView* griglia) : f_(f), griglia_(griglia) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && Completa(f_, griglia_)) {
            completo = true;
        }
        return false;
    }
    bool completo = false;

  private:
    F_Tarvenna& f_;
    QTableView* griglia_;
};

struct Tempi {
    double apertura = 0;
    double salvataggio = 0;
    qsizetype righeLette = 0;  // rows held by the model when the screen was complete
    int mostrate = 0;          // rows of the selection (the grid's count)
    bool cambiata = false;     // the screen still changed after the time was taken
};

Tempi Misura(const QString& archivio, int volta) {
    Tempi tempi;
    Contesto c;
    DialoghiMuti dialoghi(out);
    c.dialoghi = &dialoghi;
    c.PercorsoArchivio = archivio;
    c.ElaboraEventi = [] { QCoreApplication::processEvents(); };
    QElapsedTimer t;
    t.start();
    F_Tarvenna f(c);
    auto* griglia = f.findChild<QTableView*>(QStringLiteral("RigheArt"));
    Dipinto dipinto(f, griglia);
    griglia->viewport()->installEventFilter(&dipinto);
    if (f.Form_Load() != F_Tarvenna::EsitoCaricamento::Aperta) {
        out << "apertura non riuscita: " << archivio << Qt::endl;
        std::exit(1);
    }
    f.show();
    QElapsedTimer limite;
    limite.start();
    while (!dipinto.completo) {
        QCoreApplication::processEvents();
        if (limite.elapsed() > 60000) {
            out << "la finestra non si è completata entro 60 s" << Qt::endl;
            std::exit(1);
        }
    }
    tempi.apertura = Millisecondi(t);
    tempi.righeLette = f.Modello().Righe().size();
    tempi.mostrate = f.Modello().rowCount();

    // The same pixels after a while more of events: nothing was still on its way.
    const QImage subito = f.grab().toImage();
    QElapsedTimer attesa;
    attesa.start();
    while (attesa.elapsed() < 300) {
        QCoreApplication::processEvents();
    }
    tempi.cambiata = f.grab().toImage() != subito;

    // A new movement typed as a user types it, saved with Enter in the state box.
    f.findChild<QLineEdit*>(QStringLiteral("DataScadenza"))->setText(QStringLiteral("05/03/2027"));
    f.findChild<QLineEdit*>(QStringLiteral("Descrizione"))
        ->setText(QStringLiteral("Prova %1").arg(volta));
    f.findChild<QComboBox*>(QStringLiteral("CliFor"))->setEditText(QStringLiteral("Rossi Srl"));
    f.findChild<QLineEdit*>(QStringLiteral("Incasso"))->setText(QStringLiteral("100"));
    auto* stato = f.findChild<QComboBox*>(QStringLiteral("Stato"));
    stato->setEditText(QStringLiteral("Insoluto"));
    stato->setFocus();
    t.restart();
    QTest::keyClick(stato, Qt::Key_Return);
    tempi.salvataggio = Millisecondi(t);
    return tempi;
}

struct Serie {
    std::vector<double> aperture, salvataggi;
    qsizetype righeLette = 0;
    int mostrate = 0;
    int cambiate = 0;
    void Aggiungi(const Tempi& t) {
        aperture.push_back(t.apertura);
        salvataggi.push_back(t.salvataggio);
        righeLette = t.righeLette;
        mostrate = t.mostrate;
        cambiate += t.cambiata ? 1 : 0;
    }
};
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
    // One untimed opening of each, so that no run pays for the first loading of the fonts.
    Misura(vuoto, 0);
    int volta = 1;
    for (const int numero : numeri) {
        const QString archivio =
            QDir(cartella).filePath(QStringLiteral("Bench-%1.mdb").arg(numero));
        if (!QFile::exists(archivio)) {
            out << archivio << " non c'è: generarlo con bench_scadenzario" << Qt::endl;
            continue;
        }
        // Saves go to a copy, so the archive stays as generated; the copy is opened once untimed
        // (the structure check of a first opening, if it needs one, is not the window's time).
        const QString copia =
            QDir(cartella).filePath(QStringLiteral("Finestra-%1.mdb").arg(numero));
        QFile::remove(copia);
        QFile::copy(archivio, copia);
        const double prima = Misura(copia, volta++).apertura;
        out << QStringLiteral("%1 movimenti: prima apertura della copia %2 ms")
                   .arg(numero)
                   .arg(prima, 0, 'f', 1)
            << Qt::endl;
        // The window as it opens with each of the two orders the user can keep: latest entered
        // first, latest due date first.
        for (const bool perData : {false, true}) {
            for (const QString& percorso : {vuoto, copia}) {
                Contesto c;
                c.PercorsoArchivio = percorso;
                ScriviVariabileBooleana(c, QStringLiteral("F_Tarvenna_OrdinaPerData"), perData);
                ScriviVariabileBooleana(c, QStringLiteral("F_Tarvenna_OrdinaPerInserimento"),
                                        !perData);
            }
            Serie base, serie;
            const int volte = numero >= 1000000 ? 3 : 5;
            for (int i = 0; i < volte; ++i) {
                base.Aggiungi(Misura(vuoto, volta++));
                serie.Aggiungi(Misura(copia, volta++));
            }
            const double apertura = Mediana(serie.aperture);
            const double pavimento = Mediana(base.aperture);
            out << QStringLiteral(
                       "%1 movimenti, %2: finestra dipinta %3 ms, archivio vuoto %4 ms "
                       "(rapporto %5); righe lette %6 di %7; salvataggio fino alla griglia "
                       "aggiornata %8 ms (vuoto %9 ms)")
                       .arg(numero)
                       .arg(perData ? QStringLiteral("per data")
                                    : QStringLiteral("per inserimento"))
                       .arg(apertura, 0, 'f', 1)
                       .arg(pavimento, 0, 'f', 1)
                       .arg(apertura / pavimento, 0, 'f', 2)
                       .arg(serie.righeLette)
                       .arg(serie.mostrate)
                       .arg(Mediana(serie.salvataggi), 0, 'f', 1)
                       .arg(Mediana(base.salvataggi), 0, 'f', 1)
                << Qt::endl;
            if (serie.cambiate + base.cambiate > 0) {
                out << QStringLiteral(
                           "  ATTENZIONE: in %1 aperture lo schermo è cambiato dopo la "
                           "misura")
                           .arg(serie.cambiate + base.cambiate)
                    << Qt::endl;
            }
        }
        QFile::remove(copia);
    }
    return 0;
}
