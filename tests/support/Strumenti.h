#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "archive/Archivio.h"
#include "archive/IndirizzoServer.h"

// Small tools shared by the tests.

// A control of a window by its name; the test stops at once when the window lacks it.
template <typename T>
T* Controllo(const QObject* finestra, const char* nome) {
    T* c = finestra->findChild<T*>(QLatin1String(nome));
    if (c == nullptr) {
        qFatal("control %s missing", nome);
    }
    return c;
}

// A click at the centre of the button of that name; the test stops at once when the window lacks
// it. (A test file's own Clic taking a window of its kind is a closer match and wins.)
inline void Clic(const QObject* finestra, const char* nome) {
    auto* pulsante = Controllo<QAbstractButton>(finestra, nome);
    QTest::mouseClick(pulsante, Qt::LeftButton, {}, pulsante->rect().center());
}

// Writes `contenuto` as the whole of the file at `percorso`, its folder created if missing; false
// when not all of it was written. The caller checks it: QVERIFY(ScriviFile(...)).
[[nodiscard]] inline bool ScriviFile(const QString& percorso, const QByteArray& contenuto) {
    QDir().mkpath(QFileInfo(percorso).path());
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(contenuto) == contenuto.size() && f.flush();
}

// The whole of the file at `percorso`; empty when it cannot be read.
inline QByteArray LeggiFile(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `azione` on the modal window of type T as soon as it is open (the caller then opens it),
// and tells whether it ever opened.
template <typename T>
std::shared_ptr<bool> AlAprirsi(std::function<void(T*)> azione) {
    auto aperta = std::make_shared<bool>(false);
    auto prova = std::make_shared<std::function<void(int)>>();
    *prova = [aperta, azione, prova](int rimaste) {
        if (auto* finestra = qobject_cast<T*>(QApplication::activeModalWidget())) {
            *aperta = true;
            azione(finestra);
            return;
        }
        if (rimaste > 0) {
            QTimer::singleShot(20, [prova, rimaste] { (*prova)(rimaste - 1); });
        }
    };
    QTimer::singleShot(0, [prova] { (*prova)(250); });
    return aperta;
}

// One run of the command-line tool: exit code, standard output and standard error.
struct EsitoCli {
    int codice;
    QString out;
    QString err;
};

inline EsitoCli EseguiCli(const QStringList& argomenti) {
    QProcess p;
    p.start(QStringLiteral(TARVENNA_CLI), argomenti);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Another copy of the program holding the archive: an exclusive lock taken on a connection of
// its own, released by Libera() or when the object goes. A server has no lock of a whole
// database: there the other session holds every table of the archive, as a restore does while
// it replaces them, so that readers and writers wait for it.
class BloccoArchivio {
  public:
    explicit BloccoArchivio(const QString& percorso) {
        if (ArchivioSuServer(percorso)) {
            try {
                server_ = std::make_unique<Archivio>(percorso);
                server_->Inizia(true);
                const QString tabelle =
                    server_
                        ->Valore(QStringLiteral(
                            "SELECT string_agg(quote_ident(tablename), ', ') FROM pg_tables "
                            "WHERE schemaname = current_schema()"))
                        .toString();
                server_->Esegui(
                    QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tabelle));
                bloccato_ = true;
            } catch (const EccezioneDB& e) {
                qWarning("BloccoArchivio: %s", qPrintable(e.errore.descrizione));
                server_.reset();
            }
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome_);
        db.setDatabaseName(percorso);
        bloccato_ = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~BloccoArchivio() {
        Libera();
        if (QSqlDatabase::contains(nome_)) {
            QSqlDatabase::removeDatabase(nome_);
        }
    }
    BloccoArchivio(const BloccoArchivio&) = delete;
    BloccoArchivio& operator=(const BloccoArchivio&) = delete;

    bool Bloccato() const { return bloccato_; }
    void Libera() {
        server_.reset();  // its transaction undone
        QSqlDatabase db = QSqlDatabase::database(nome_, false);
        if (db.isOpen()) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        bloccato_ = false;
    }

  private:
    const QString nome_ = QStringLiteral("altra-copia");
    std::unique_ptr<Archivio> server_;
    bool bloccato_ = false;
};

// Another copy of the program in another process (support/blocca_archivio.cpp) holding an
// exclusive lock on the archive until Libera() or until the object goes (the process is then
// ended). A program of the tests' own rather than the sqlite3 shell: on Windows the lock must be
// Windows' own, and the build machine's shell is no Windows program.
class BloccoAltroProcesso {
  public:
    explicit BloccoAltroProcesso(const QString& percorso) {
        altro_.start(QStringLiteral(TARVENNA_BLOCCA_ARCHIVIO), {percorso});
        if (!altro_.waitForStarted(10000)) {
            return;
        }
        QByteArray detto;
        while (!detto.contains("preso") && altro_.waitForReadyRead(10000)) {
            detto += altro_.readAllStandardOutput();
        }
        bloccato_ = detto.contains("preso") && altro_.state() == QProcess::Running;
    }
    ~BloccoAltroProcesso() { Libera(); }
    BloccoAltroProcesso(const BloccoAltroProcesso&) = delete;
    BloccoAltroProcesso& operator=(const BloccoAltroProcesso&) = delete;

    bool Bloccato() const { return bloccato_; }
    void Libera() {
        if (altro_.state() != QProcess::NotRunning) {
            altro_.kill();
            altro_.waitForFinished(10000);
        }
        bloccato_ = false;
    }

  private:
    QProcess altro_;
    bool bloccato_ = false;
};

// A small file system of its own (tmpfs) mounted on `cartella`, to fill it up or make it
// read-only. Only root can mount one: Montato() is false elsewhere and the test skips.
class FileSystemPiccolo {
  public:
    FileSystemPiccolo(const QString& cartella, int kib) : cartella_(cartella) {
        QDir().mkpath(cartella);
        montato_ = Esegui({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=%1k").arg(kib), QStringLiteral("tmpfs"), cartella});
    }
    ~FileSystemPiccolo() {
        if (montato_) {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), cartella_});
        }
    }
    FileSystemPiccolo(const FileSystemPiccolo&) = delete;
    FileSystemPiccolo& operator=(const FileSystemPiccolo&) = delete;

    bool Montato() const { return montato_; }
    // Takes every free byte left, with a file of its own.
    void Riempi() const {
        QFile f(cartella_ + QStringLiteral("/riempimento"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            return;
        }
        const QByteArray blocco(4096, 'x');
        while (f.write(blocco) == blocco.size() && f.flush()) {
        }
        // The last partial block: byte by byte until nothing more goes in.
        while (f.write("x", 1) == 1 && f.flush()) {
        }
    }
    bool SolaLettura() const {
        return Esegui({QStringLiteral("-o"), QStringLiteral("remount,ro"), cartella_});
    }

  private:
    static bool Esegui(const QStringList& argomenti) {
        return QProcess::execute(QStringLiteral("mount"), argomenti) == 0;
    }
    QString cartella_;
    bool montato_ = false;
};
