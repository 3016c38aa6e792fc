/*
 * Works out from strings what a conversion needs: the arguments, the DXF to expect, whether to
 * show the converter and which program to run. The arguments and the expected path must agree,
 * since a result counts as converted only when a file exists at that path.
 */
#include "converter.h"

#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFileInfo>

namespace library {

QStringList converterArguments(const QString& dwgPath, const QString& outputFolder)
{
    const QFileInfo drawing(dwgPath);
    return {drawing.absolutePath(), outputFolder, QStringLiteral("ACAD2000"), QStringLiteral("DXF"),
            QStringLiteral("0"), QStringLiteral("0"), drawing.fileName()};
}

QString convertedDxfPath(const QString& dwgPath, const QString& outputFolder)
{
    const QString name = QFileInfo(dwgPath).fileName();
    // Only a dot after the first character starts an extension: "a.b.dwg" gives "a.b.dxf", a name
    // without a dot gets ".dxf" added, and ".dwg" becomes ".dwg.dxf" rather than a bare ".dxf".
    const int dot = name.lastIndexOf(u'.');
    return outputFolder + QLatin1Char('/') + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".dxf");
}

bool converterShown(bool showWanted, const QString& dwgPath, const QString& outputFolder)
{
    return showWanted || QDir(QFileInfo(dwgPath).absolutePath()).isRoot() || QDir(outputFolder).isRoot();
}

void setServeRequestPath(QJsonObject& request, const QString& field, const QString& path)
{
    // One of the two fields is set, never both; base64 keeps the bytes intact inside JSON text.
    if (platform::hasEscapedBytes(path))
        request.insert(field + QStringLiteral("_bytes"),
                       QString::fromLatin1(platform::fileNameToBytes(path).toBase64()));
    else
        request.insert(field, path);
}

QString bundledConverterPath()
{
    const QFileInfo launcher(platform::executableFolder() + QLatin1Char('/')
                             + QLatin1String(kBundledConverterName));
    return launcher.isFile() && launcher.isExecutable() ? launcher.absoluteFilePath() : QString();
}

QString registeredConverterPath()
{
    const platform::IniFile ini(platform::programFolder() + QStringLiteral("/Tessaline.ini"));
    return ini.readString(QStringLiteral("ODA"), QStringLiteral("FullName"), QString());
}

QString converterToUse(const QString& registered)
{
    return registered.isEmpty() ? bundledConverterPath() : registered;
}

} // namespace library
