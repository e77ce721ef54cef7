#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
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
