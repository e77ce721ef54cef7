// An archive made before an index was declared (the due date's, which the grid's first page
// reads) gets it at its next opening, on both engines; an archive that cannot be written now is
// opened and read all the same, without it.
#include <QTest>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "schedule/Griglia.h"
#include "support/ArchivioTemporaneo.h"
#include "support/ServerDiProva.h"
#include "support/Strumenti.h"

namespace {
const QString IndiceData = QStringLiteral("TabellaMovimenti_DataScadenza");

bool HaIndiceData(const QString& percorso) {
    Archivio a(percorso);
    return a.Indici(QStringLiteral("TabellaMovimenti")).contains(IndiceData, Qt::CaseInsensitive);
}
}  // namespace

class TestIndiciMancanti : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void creatoAllApertura() {
        ArchivioTemporaneo arch;
        QVERIFY(HaIndiceData(arch.Percorso()));
        arch.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("x"), {}, 1, 0);
        arch.Esegui(QStringLiteral("DROP INDEX ") + IndiceData);
        QVERIFY(!HaIndiceData(arch.Percorso()));
        QVERIFY(SondaStruttura(arch.Percorso()).ok());
        QVERIFY(HaIndiceData(arch.Percorso()));
        // Once there, a second opening finds nothing to do and changes nothing.
        QVERIFY(SondaStruttura(arch.Percorso()).ok());
        QCOMPARE(arch.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt(), 1);
    }

    void archivioInSolaLetturaApertoSenza() {
        SOLO_SU_FILE("un file su un disco in sola lettura");
        QTemporaryDir dir;
        const QString disco = dir.filePath(QStringLiteral("disco"));
        FileSystemPiccolo fs(disco, 4096);
        if (!fs.Montato()) {
            QSKIP("Mounting a small file system needs root.");
        }
        ArchivioTemporaneo arch(false);
        arch.c.PercorsoArchivio = disco + QStringLiteral("/Archivio.mdb");
        QVERIFY(CreaDB(arch.c, {}, false).errore.ok());
        arch.AggiungiMovimento(QStringLiteral("2024-03-05"), QStringLiteral("x"), {}, 1, 0);
        arch.Esegui(QStringLiteral("DROP INDEX ") + IndiceData);
        QVERIFY(fs.SolaLettura());
        QVERIFY(SondaStruttura(arch.Percorso()).ok());
        QVERIFY(!HaIndiceData(arch.Percorso()));
        Filtro f;
        f.ordine = Filtro::Ordine::Data;
        RigheMovimenti righe;
        Totali totali;
        QVERIFY(CaricaSelezione(arch.c, f, righe, totali).ok());
        QCOMPARE(righe.size(), qsizetype(1));
    }
};

QTEST_MAIN(TestIndiciMancanti)
#include "tst_indici_mancanti.moc"
