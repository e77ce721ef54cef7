#pragma once

#include <QFileInfo>
#include <QString>
#include <QTest>

#include "support/CartelleProve.h"

// The fixtures kept outside this repository (sample Jet archives, electronic invoices), in the
// folder the build was configured with (cache path TARVENNA_FIXTURES).

// `relativo` ("jet/nwind.mdb") inside the fixtures folder.
inline QString FileFixture(const QString& relativo) {
    return QStringLiteral(TARVENNA_FIXTURES "/") + relativo;
}

// Skips the test function (or, in initTestCase, the whole test program) when the fixture is
// missing, naming the file looked for, so that a checkout without the fixtures passes and says
// what it did not run.
#define RICHIEDI_FIXTURE(relativo)                                                               \
    do {                                                                                         \
        if (!QFileInfo::exists(FileFixture(relativo))) {                                         \
            QSKIP(qPrintable(QStringLiteral("fixture missing: %1 (set TARVENNA_FIXTURES to the " \
                                            "folder that holds jet/ and fatturapa/)")            \
                                 .arg(FileFixture(relativo))));                                  \
        }                                                                                        \
    } while (false)
