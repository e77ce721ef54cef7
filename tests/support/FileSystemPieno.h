#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// A small file system of its own (a tmpfs mounted in a temporary folder) that a test can fill to
// the last byte, to see what a writer does on a full disk. Mounting needs root: elsewhere
// Montato() is false and the test skips itself (QSKIP through RICHIEDI_FILE_SYSTEM_PIENO).
class FileSystemPieno {
  public:
    explicit FileSystemPieno(int kilobyte = 2048) {
#ifdef Q_OS_UNIX
        const bool radice = ::geteuid() == 0;
#else
        const bool radice = false;
#endif
        if (!radice || !dir_.isValid()) {
            return;
        }
        montato_ =
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=%1k").arg(kilobyte), QStringLiteral("tmpfs"),
                               dir_.path()}) == 0;
    }
    ~FileSystemPieno() {
        if (montato_) {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), dir_.path()});
        }
    }
    FileSystemPieno(const FileSystemPieno&) = delete;
    FileSystemPieno& operator=(const FileSystemPieno&) = delete;

    bool Montato() const {
        return montato_;
    }
    QString Cartella() const {
        return dir_.path();
    }
    QString Percorso(const QString& nome) const {
        return QDir(dir_.path()).filePath(nome);
    }

    // Fills every free byte but `lascia` with a file of its own.
    void Riempi(qint64 lascia = 0) {
        QFile f(Percorso(QStringLiteral(".riempimento")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return;
        }
        const QByteArray blocco(4096, 'x');
        while (f.write(blocco) == blocco.size()) {
        }
        while (f.write(blocco.left(1)) == 1) {
        }
        f.close();
        if (lascia > 0) {
            f.resize(f.size() - lascia);
        }
    }
    // Gives the space back.
    void Svuota() {
        QFile::remove(Percorso(QStringLiteral(".riempimento")));
    }

    // Remounts it read-only (or writable again).
    bool SolaLettura(bool si) {
        return montato_ &&
               QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"),
                                  si ? QStringLiteral("remount,ro") : QStringLiteral("remount,rw"),
                                  dir_.path()}) == 0;
    }

  private:
    QTemporaryDir dir_;
    bool montato_ = false;
};

#define RICHIEDI_FILE_SYSTEM_PIENO(fs)                                         \
    do {                                                                       \
        if (!(fs).Montato()) {                                                 \
            QSKIP("a small tmpfs is mounted only when the test runs as root"); \
        }                                                                      \
    } while (false)
