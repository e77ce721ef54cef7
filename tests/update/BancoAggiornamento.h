/*
 * Builds a complete update scenario in a temporary folder and runs the updater against it. The
 * constructor lays down the old program, the settings, the keys and the release, then publishes
 * the signed manifest and the files on the local server. A test changes the public members or the
 * server's resources to create its case, then calls `Esegui`, which drives the updater through its
 * signals and returns the outcome. `Fotografia`, taken before and after, shows whether a folder
 * changed. A change to `rilascio` reaches the updater only after `ManifestoDi` and `Servi` have
 * been run again, in that order.
 */
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "archive/FileIni.h"
#include "startup/AggiornamentoOnLine.h"
#include "update/Aggiornatore.h"
#include "update/Manifesto.h"
#include "update/ServerProva.h"

// An installed program at version 2.0.1, its shared folder with the hand-off file and the
// updater's settings pointing at a local server, a key pair, and a release 2.0.2 served by it.
// The temporary folder of the run is moved in here too, so that a test can see that the
// downloads left nothing behind.
class BancoAggiornamento {
  public:
    // `percorso` is relative to the program's folder, with forward slashes. The same `contenuto`
    // is hashed for the manifest and served, so the two agree until a test alters one side.
    struct FileRilascio {
        QString percorso;
        QByteArray contenuto;
        bool eseguibile = false;
    };

    // The order matters: the folders must exist before anything is written in them, and the
    // manifest needs `rilascio` before `Servi` can sign it with `chiavi`. The server is already
    // listening, because its own constructor ran first, so its port can go into the settings.
    BancoAggiornamento() {
        condivisa = Sotto(QStringLiteral("MVShared"));
        programma = Sotto(QStringLiteral("programma"));
        temporanea = Sotto(QStringLiteral("tmp"));
        QDir().mkpath(condivisa);
        QDir().mkpath(programma);
        QDir().mkpath(temporanea);
        // A null value means the variable was not set, which differs from set but empty; the
        // destructor uses this to choose between unsetting and restoring it.
        tmpPrima_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporanea.toUtf8());

        InstallaVecchio(programma);
        ScriviProgrammaInf(QStringLiteral("2.0.1"));
        // The two seconds given here are the ones quoted in the messages that `rifiutato` expects
        // from a silent server.
        ImpostaServer(QStringLiteral("manifesto.txt"), 2);

        chiavi = CreaChiavi();
        altreChiavi = CreaChiavi();
        // Tests rely on this order and these sizes: index 0 is the program, index 1 the report of
        // 15 x 40 = 600 bytes. The library's path has a subfolder that is not installed yet and a
        // space, so folder creation and URL encoding are exercised too.
        rilascio = {
            {QStringLiteral("tarvenna"), QByteArray("nuovo programma 2.0.2\n").repeated(300), true},
            {QStringLiteral("stampa.rpt"), QByteArray("rapporto nuovo\n").repeated(40)},
            {QStringLiteral("lib/librerie nuove/libtarvenna.so"), QByteArray(5000, 'L'), true},
        };
        manifesto = ManifestoDi(rilascio, QStringLiteral("2.0.2"));
        Servi();
    }
    ~BancoAggiornamento() {
        if (tmpPrima_.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", tmpPrima_);
        }
    }

    QString Sotto(const QString& nome) const { return QDir(dir.path()).filePath(nome); }

    // The installed version: a program, a report, and a file of the user's that no release names.
    static void InstallaVecchio(const QString& cartella) {
        Scrivi(cartella + QStringLiteral("/tarvenna"), "vecchio programma 2.0.1\n", true);
        Scrivi(cartella + QStringLiteral("/stampa.rpt"), "rapporto vecchio\n", false);
        Scrivi(cartella + QStringLiteral("/Percorso.txt"), "/home/utente/Archivio.mdb\r\n", false);
    }

    // Parent folders are created as needed. A failed QVERIFY here marks the test as failed but
    // returns only from this function, so the caller goes on.
    static void Scrivi(const QString& percorso, const QByteArray& contenuto, bool eseguibile) {
        QDir().mkpath(QFileInfo(percorso).path());
        QFile f(percorso);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(contenuto), contenuto.size());
        f.close();
        // The mode is set explicitly, 0644 or 0755, so that it does not depend on the process's
        // umask and two snapshots can be compared.
        QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (eseguibile) {
            p |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        }
        QVERIFY(f.setPermissions(p));
    }

    void ScriviProgrammaInf(const QString& versione) {
        const QString file = condivisa + QLatin1Char('/') + NomeFileProgrammaInf;
        QVERIFY(ScriviFileIni(file, SezioneProgrammaInf, ChiaveProgrammaInfProgramma,
                              QStringLiteral("Tarvenna")));
        QVERIFY(ScriviFileIni(file, SezioneProgrammaInf, ChiaveProgrammaInfVersione, versione));
        QVERIFY(ScriviFileIni(file, SezioneProgrammaInf, ChiaveProgrammaInfPercorso, programma));
    }

    // `percorso` is the manifest's path on the server and `attesa` the silence tolerated, in
    // seconds. The address holds the port picked for this run, so it cannot be a constant.
    void ImpostaServer(const QString& percorso, int attesa) {
        const QString file = condivisa + QLatin1Char('/') + NomeFileImpostazioniAggiornamento;
        QVERIFY(ScriviFileIni(file, QStringLiteral("Aggiornamento"), QStringLiteral("Indirizzo"),
                              server.Indirizzo(percorso).toString()));
        QVERIFY(ScriviFileIni(file, QStringLiteral("Aggiornamento"), QStringLiteral("Attesa"),
                              QString::number(attesa)));
    }

    // The manifest of a release, digests made here with Qt's own SHA-256 so that the updater's
    // are checked against another implementation.
    static Manifesto ManifestoDi(const QList<FileRilascio>& file, const QString& versione) {
        // The folder "file/" is relative to the manifest's address and has to agree with the
        // "/file" prefix in `PercorsoHttp`.
        Manifesto m{QStringLiteral("Tarvenna"), versione, QStringLiteral("file/"), {}};
        for (const FileRilascio& f : file) {
            m.file << FileManifesto{
                f.percorso, f.contenuto.size(),
                QCryptographicHash::hash(f.contenuto, QCryptographicHash::Sha256), f.eseguibile};
        }
        return m;
    }

    // Each step is encoded on its own so the slashes survive: "lib/librerie nuove/libtarvenna.so"
    // becomes "/file/lib/librerie%20nuove/libtarvenna.so". The server looks up the request's path
    // without decoding it, so the keys must be in this form.
    static QByteArray PercorsoHttp(const QString& percorso) {
        QByteArray p = "/file";
        for (const QString& passo : percorso.split(QLatin1Char('/'))) {
            p += '/' + QUrl::toPercentEncoding(passo);
        }
        return p;
    }

    // The signed manifest and every file of the release, as the server holds them.
    void Servi() {
        // Inserting replaces the previous entry, including its `modo`, so a fault set on a
        // resource has to be applied after the last call to `Servi`.
        server.risorse.insert("/manifesto.txt", {FirmaManifesto(manifesto, chiavi.privata)});
        for (const FileRilascio& f : rilascio) {
            server.risorse.insert(PercorsoHttp(f.percorso), {f.contenuto});
        }
    }

    // Every file and folder under `cartella`, with its bytes and permissions.
    static QMap<QString, QString> Fotografia(const QString& cartella) {
        QMap<QString, QString> foto;
        // Links to folders are not descended into, so what lies behind one needs a snapshot of its
        // own. Hidden and system entries are included so that leftovers show up.
        QDirIterator giro(cartella,
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (giro.hasNext()) {
            giro.next();
            const QFileInfo info = giro.fileInfo();
            const QString nome = QDir(cartella).relativeFilePath(info.filePath());
            if (info.isDir()) {
                // Folders are recorded by a marker alone; their permissions take no part in the
                // comparison.
                foto.insert(nome, QStringLiteral("<cartella>"));
                continue;
            }
            QFile f(info.filePath());
            const QByteArray byte = f.open(QIODevice::ReadOnly) ? f.readAll() : "<illeggibile>";
            foto.insert(nome, QString::number(static_cast<int>(info.permissions()), 16) +
                                  QLatin1Char(' ') + QString::fromLatin1(byte.toBase64()));
        }
        return foto;
    }

    // The defaults describe a failure, so a run that times out is reported as `Errore` with a
    // marker message that no expected text matches.
    struct Esito {
        bool disponibile = false;
        Aggiornatore::Esito esito = Aggiornatore::Esito::Errore;
        QString messaggio;
    };
    // One whole update as the window runs it: look, and install what is found.
    Esito Esegui(const QByteArray& chiavePubblica, const Rinomina& rinomina = {}) {
        Aggiornatore a(condivisa, chiavePubblica);
        a.rinomina = rinomina;
        // The spies are connected before `Controlla`, so that even a signal emitted during the
        // call is caught.
        QSignalSpy disponibile(&a, &Aggiornatore::Disponibile);
        QSignalSpy concluso(&a, &Aggiornatore::Concluso);
        Esito e;
        a.Controlla();
        // Either signal ends the first wait: `Concluso` alone means there is nothing to install or
        // the check failed. The 20 seconds are well above the 2 seconds of silence set in the
        // constructor.
        if (!QTest::qWaitFor([&] { return !disponibile.isEmpty() || !concluso.isEmpty(); },
                             20000)) {
            e.messaggio = QStringLiteral("<nessuna risposta>");
            return e;
        }
        if (!disponibile.isEmpty()) {
            e.disponibile = true;
            a.Installa();
            if (!QTest::qWaitFor([&] { return !concluso.isEmpty(); }, 20000)) {
                e.messaggio = QStringLiteral("<installazione senza fine>");
                return e;
            }
        }
        e.esito = concluso.front().at(0).value<Aggiornatore::Esito>();
        e.messaggio = concluso.front().at(1).toString();
        return e;
    }

    // Declared first, so it exists before the paths are derived from it and is destroyed after the
    // other members.
    QTemporaryDir dir;
    QString condivisa, programma, temporanea;
    ServerProva server;
    CoppiaChiavi chiavi, altreChiavi;
    QList<FileRilascio> rilascio;
    Manifesto manifesto;

  private:
    QByteArray tmpPrima_;
};
