// Another copy of the program, for the tests: takes an exclusive lock on the archive named on its
// command line through Qt's SQLite driver, as the program does, says "preso" on its standard
// output once it holds it, and keeps it until its standard input closes or it is ended.
// Built for the same system as the tests, so that on Windows the lock is Windows' own.

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList argomenti = QCoreApplication::arguments();
    if (argomenti.size() != 2) {
        std::fputs("uso: blocca-archivio ARCHIVIO\n", stderr);
        return 2;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(argomenti.at(1));
        QSqlQuery q(db);
        if (!db.open() || !q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
            std::fprintf(stderr, "blocco non preso: %s\n",
                         qPrintable(db.isOpen() ? q.lastError().text() : db.lastError().text()));
            return 1;
        }
        std::fputs("preso\n", stdout);
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        q.exec(QStringLiteral("ROLLBACK"));
    }
    return 0;
}
