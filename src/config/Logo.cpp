#include "config/Logo.h"

#include <QBuffer>
#include <QDir>

#include "core/Contesto.h"

QString FileNessunLogo(const Contesto& c) {
    return QDir(c.CartellaProgramma).filePath(NomeFileNessunLogo);
}

QImage ImmagineLogo(const QByteArray& byte) {
    if (byte.isEmpty()) {
        return {};
    }
    return QImage::fromData(byte);
}

QByteArray ByteLogo(const QImage& immagine) {
    if (immagine.isNull()) {
        return {};
    }
    QByteArray byte;
    QBuffer buffer(&byte);
    buffer.open(QIODevice::WriteOnly);
    // 24 bits a pixel, as the bitmaps older versions stored: no alpha channel to lose or keep.
    if (!immagine.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")) {
        return {};
    }
    return byte;
}
