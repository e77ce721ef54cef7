#pragma once

#include <functional>
#include <memory>
#include <source_location>

#include "schedule/ui/F_Tarvenna.h"

struct Contesto;

// The one way a test opens the program's main window on its archive.

// What a test asks of the opening beyond the usual.
struct ComeAprirePrincipale {
    // Activated, and waited for as the active window: for the tests of focus and typing. Without
    // it the window is only waited for on screen.
    bool attiva = false;
    // How many rows each page of the grid reads, set before the load; 0 keeps the window's own.
    int righePerPagina = 0;
    // A step of the test's own on the loaded window before it is shown.
    std::function<void(F_Tarvenna&)> primaDiMostrare;
};

// The main window built on `c`, loaded (the load must open it: a test of another outcome calls
// Form_Load itself) and shown. A failure is the calling test's, at the caller's line; the window
// is given back all the same, as far as it got, so that the test's own checks still have it.
std::unique_ptr<F_Tarvenna> ApriPrincipale(
    Contesto& c, const ComeAprirePrincipale& come = {},
    std::source_location dove = std::source_location::current());
