// A stand-in for a program the tests' program starts (the updater): writes the number of its
// arguments and the path it runs from into the file TARVENNA_PROVA_SEGNO names, whole or not at
// all (a file beside it, then renamed), and ends. A program rather than a shell script, so that
// Windows runs it too.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString segno = qEnvironmentVariable("TARVENNA_PROVA_SEGNO");
    if (segno.isEmpty()) {
        return 2;
    }
    QFile f(segno + QStringLiteral(".tmp"));
    if (!f.open(QIODevice::WriteOnly)) {
        return 1;
    }
    f.write(QByteArray::number(QCoreApplication::arguments().size() - 1) + ' ' +
            QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toUtf8() + '\n');
    f.close();
    return f.rename(segno) ? 0 : 1;
}
