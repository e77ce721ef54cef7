#include "support/AperturaFinestre.h"

#include <QTest>

std::unique_ptr<F_Tarvenna> ApriPrincipale(Contesto& c, const ComeAprirePrincipale& come,
                                           std::source_location dove) {
    const char* file = dove.file_name();
    const int riga = static_cast<int>(dove.line());
    auto f = std::make_unique<F_Tarvenna>(c);
    if (come.righePerPagina > 0) {
        f->Modello().ImpostaRighePerPagina(come.righePerPagina);
    }
    if (!QTest::qCompare(f->Form_Load(), F_Tarvenna::EsitoCaricamento::Aperta, "Form_Load()",
                         "EsitoCaricamento::Aperta", file, riga)) {
        return f;
    }
    if (come.primaDiMostrare) {
        come.primaDiMostrare(*f);
    }
    f->show();
    if (come.attiva) {
        f->activateWindow();
        QTest::qVerify(QTest::qWaitForWindowActive(f.get()), "qWaitForWindowActive(finestra)", "",
                       file, riga);
    } else {
        QTest::qVerify(QTest::qWaitForWindowExposed(f.get()), "qWaitForWindowExposed(finestra)", "",
                       file, riga);
    }
    return f;
}
