// Linked into every test program built for Windows. The offscreen platform has no system font
// there (on Linux it takes the desktop's): Qt falls back to 12-point Helvetica, which no Windows
// user sees, and captions measured in it are a third wider than on a Windows desktop. The tests'
// windows get the size Windows gives programs, 9 points, in its face when present (under wine the
// offscreen platform has the fonts of WINEQT_QPA_FONTDIR, Liberation Sans in their place).
#include <QApplication>
#include <QCoreApplication>
#include <QFont>

namespace {
void CarattereDiWindows() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
        QGuiApplication::platformName() == QLatin1String("offscreen")) {
        QFont carattere(QStringLiteral("Segoe UI"), 9);
        carattere.setStyleHint(QFont::SansSerif);
        QApplication::setFont(carattere);
    }
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(CarattereDiWindows)
