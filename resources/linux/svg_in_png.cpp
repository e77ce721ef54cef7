// Build tool: draws an SVG picture into a square PNG of the given size, so that the desktop's
// icon theme gets the program's one drawing at every size it asks for.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "uso: svg_in_png SVG PNG LATO\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    const int lato = QByteArray(argv[3]).toInt();
    if (!svg.isValid() || lato <= 0) {
        std::fprintf(stderr, "svg_in_png: disegno o lato non validi\n");
        return 1;
    }
    QImage immagine(lato, lato, QImage::Format_ARGB32_Premultiplied);
    immagine.fill(Qt::transparent);
    QPainter p(&immagine);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
    p.end();
    return immagine.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
