#pragma once
// The converters that tests run, as the build places them (test binaries
// live in <build>/tests), and a count of what a picture shows.
#include <QCoreApplication>
#include <QImage>
#include <QString>

namespace testconverters {

// The stand-in converter of tools/converter.
inline QString standIn()
{
    return QCoreApplication::applicationDirPath()
        + QStringLiteral("/../tools/converter/tessaline-standin-converter");
}

// The bundled converter's launcher beside tessaline-tool.
inline QString bundled() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/tessaline-dwg2dxf"); }

// Pixels that are not black.
inline int litPixels(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 0 ? 1 : 0;
    return lit;
}

} // namespace testconverters
