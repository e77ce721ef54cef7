#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

struct Contesto;

// The company logo travels inside the archive as the bytes of one picture file (the
// configuration row's Logo field). The window keeps the picture it shows in memory; no work
// file is written.

inline const QString NomeFileNessunLogo = QStringLiteral("Nessun logo.bmp");

// The placeholder picture beside the program, which stands for "no logo".
QString FileNessunLogo(const Contesto& c);

// The picture held by the field's bytes, in any format Qt reads; a null image for empty bytes or
// bytes that are no picture.
QImage ImmagineLogo(const QByteArray& byte);

// The bytes stored for a shown picture: a Windows bitmap, whatever the file it came from
// (JPEG, BMP or other). Empty for a null image.
QByteArray ByteLogo(const QImage& immagine);
