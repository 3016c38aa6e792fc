#pragma once
// Writing a picture file whole or not at all, in the format its extension names.
#include <QImage>
#include <QString>

// True for file names ending in one of extensions (".png", ".bmp"), case ignored.
bool hasImageExtension(const QString& fileName, const QStringList& extensions);

// Writes image to fileName through a temporary file renamed over it; the
// format follows the extension. False (and no file) on failure; error then
// tells why.
bool writeImageFile(const QImage& image, const QString& fileName, QString* error);
