/*
 * Shows windows for the tests and waits until the window system confirms it, since show() alone
 * returns before that. The main window goes through a fixed order: built, first step, Form_Load,
 * second step, shown and waited for. A failed load or wait is recorded against the caller's
 * position, and the window is still returned.
 */
#include "support/AperturaFinestre.h"

#include <QTest>
#include <QWidget>

#include "schedule/ui/F_Tarvenna.h"

bool Mostrata(QWidget* finestra) {
    finestra->show();
    return QTest::qWaitForWindowExposed(finestra);
}

bool Attivata(QWidget* finestra) {
    finestra->show();
    finestra->activateWindow();
    return QTest::qWaitForWindowActive(finestra);
}

std::unique_ptr<F_Tarvenna> ApriPrincipale(Contesto& c, AttesaPrincipale attesa,
                                           const PassoApertura& primaDelCaricamento,
                                           const PassoApertura& primaDiMostrare,
                                           std::source_location dove) {
    const char* file = dove.file_name();
    const int riga = static_cast<int>(dove.line());
    auto f = std::make_unique<F_Tarvenna>(c);
    // Calling an empty std::function throws, so a step left at its default is skipped.
    if (primaDelCaricamento) {
        primaDelCaricamento(*f);
    }
    // The function behind QCOMPARE is called directly: the macro would record this file's position
    // and its bare return would not compile in a function that gives back a value.
    if (!QTest::qCompare(f->Form_Load(), F_Tarvenna::EsitoCaricamento::Aperta, "Form_Load()",
                         "EsitoCaricamento::Aperta", file, riga)) {
        return f;
    }
    if (primaDiMostrare) {
        primaDiMostrare(*f);
    }
    if (attesa == AttesaPrincipale::Mostrata) {
        QTest::qVerify(Mostrata(f.get()), "Mostrata(finestra)", "", file, riga);
        return f;
    }
    QTest::qVerify(Attivata(f.get()), "Attivata(finestra)", "", file, riga);
    return f;
}
