#pragma once

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QWidget>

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
// its own, released by Libera() or when the object goes.
class BloccoArchivio {
  public:
    explicit BloccoArchivio(const QString& percorso) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome_);
        db.setDatabaseName(percorso);
        bloccato_ = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~BloccoArchivio() {
        Libera();
        QSqlDatabase::removeDatabase(nome_);
    }
    BloccoArchivio(const BloccoArchivio&) = delete;
    BloccoArchivio& operator=(const BloccoArchivio&) = delete;

    bool Bloccato() const { return bloccato_; }
    void Libera() {
        QSqlDatabase db = QSqlDatabase::database(nome_, false);
        if (db.isOpen()) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        bloccato_ = false;
    }

  private:
    const QString nome_ = QStringLiteral("altra-copia");
    bool bloccato_ = false;
};
