/*
 * Matches picture file names by their ending and writes images through QSaveFile, so a file
 * already there stays as it was until the new one is complete.
 */
#include "imagefile.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>

bool hasImageExtension(const QString& fileName, const QStringList& extensions)
{
    for (const QString& ext : extensions)
        if (fileName.endsWith(ext, Qt::CaseInsensitive))
            return true;
    return false;
}

bool writeImageFile(const QImage& image, const QString& fileName, QString* error)
{
    // Only the part after the last dot counts: "plan.v2.PNG" gives "png".
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, format);
    if (!writer.write(image)) {
        *error = writer.errorString();
        file.cancelWriting();
        return false;
    }
    // Errors in flushing or renaming show up only here.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
