#pragma once

#include <QProcess>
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
