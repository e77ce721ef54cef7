// Linked into every test program built for Windows. The offscreen platform there reads only the
// fonts of its font folder (under wine WINEQT_QPA_FONTDIR: Liberation) and knows none of Windows'
// own: a form's "MS Sans Serif" or "Arial" would fall back to whatever face comes first, a
// monospaced one, and captions measured in it are far wider than on a Windows desktop, where
// "MS Sans Serif" is Microsoft Sans Serif. They are given the faces of the same widths; the
// windows with no font of their own get the size Windows gives programs, 9 points, rather than
// the 12-point Helvetica Qt falls back to.
#include <QApplication>
#include <QCoreApplication>
#include <QFont>

namespace {
void CaratteriDiWindows() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
        return;
    }
    for (const char* windows : {"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Segoe UI"}) {
        QFont::insertSubstitution(QLatin1String(windows), QStringLiteral("Liberation Sans"));
    }
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(CaratteriDiWindows)
