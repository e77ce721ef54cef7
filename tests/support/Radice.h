#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <QLibrary>
#include <QString>
#endif

// Whether the tests run as root, who writes past file permissions and may mount a file system.
// Windows has no such user: a test that needs root skips there, one that root spoils runs.
inline bool ComeRadice() {
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

// Whether a file's read-only mark stops this user writing it. Not for root; nor for a Windows
// program under wine started by root, where the mark is the file's permissions on the build
// machine, which root writes past.
inline bool ScrittureOltreIPermessi() {
#ifdef Q_OS_WIN
    const bool wine = QLibrary::resolve(QStringLiteral("ntdll"), "wine_get_version") != nullptr;
    return wine && qEnvironmentVariable("USERNAME") == QLatin1String("root");
#else
    return ComeRadice();
#endif
}
