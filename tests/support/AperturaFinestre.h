#pragma once

#include <functional>
#include <memory>
#include <source_location>

class F_Tarvenna;
class QWidget;
struct Contesto;

// The one way a test opens a window: shown and waited for, and the main window on its archive
// with its load.

// Shows the window and waits until it is on screen; false when it never got there.
bool Mostrata(QWidget* finestra);
// Shows the window, activates it and waits until it is the active one, as the window the user
// types in; false when it never became so.
bool Attivata(QWidget* finestra);

// What the opening waits for once the window is shown.
enum class AttesaPrincipale {
    Mostrata,  // on screen
    Attiva,    // activated and the active window: for the tests of focus and typing
};

// A step of the test's own on the window while it opens.
using PassoApertura = std::function<void(F_Tarvenna&)>;

// The main window built on `c`, loaded (the load must open it: a test of another outcome calls
// Form_Load itself) and shown. `primaDelCaricamento` runs on the window just built,
// `primaDiMostrare` on the loaded one. A failure is the calling test's, at the caller's line; the
// window is given back all the same, as far as it got, so that the test's own checks still have
// it.
std::unique_ptr<F_Tarvenna> ApriPrincipale(
    Contesto& c, AttesaPrincipale attesa = AttesaPrincipale::Mostrata,
    const PassoApertura& primaDelCaricamento = {}, const PassoApertura& primaDiMostrare = {},
    std::source_location dove = std::source_location::current());
