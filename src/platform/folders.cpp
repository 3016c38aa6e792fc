/*
 * Works out where the program keeps its own files and clears DXF files from a folder.
 * programFolder() chooses anew on each call, and conversionFolder() and settingsFilePath() build
 * on its answer, so all three move together when TESSALINE_HOME changes.
 */
#include "folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

QString ensured(const QString& folder)
{
    // The path is returned even when the folder could not be made.
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

bool isWritableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isWritable();
}

} // namespace

QString executableFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

QString programFolder()
{
    const QString home = qEnvironmentVariable("TESSALINE_HOME");
    if (!home.isEmpty())
        return ensured(QDir(home).absolutePath());
    const QString exe = executableFolder();
    if (isWritableFolder(exe))
        return exe;
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                   + QStringLiteral("/tessaline"));
}

QString conversionFolder()
{
    return ensured(programFolder() + QStringLiteral("/convert"));
}

QString settingsFilePath()
{
    // Only the last suffix is cut: an executable "tool-1.2" gives "tool-1.ini".
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return programFolder() + QLatin1Char('/') + (base.isEmpty() ? QStringLiteral("Tessaline") : base)
        + QStringLiteral(".ini");
}

int deleteDxfFiles(const QString& folder)
{
    int deleted = 0;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.dxf")},
                          QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        // isFile() follows links, so without the isSymLink() test a link to a regular file would
        // be deleted as well.
        if (entry.isSymLink() || !entry.isFile())
            continue;
        if (!entry.fileName().endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive))
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++deleted;
    }
    return deleted;
}

} // namespace platform
