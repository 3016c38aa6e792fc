/*
 * Carries the program's settings between an ini object and a KestrelSettings value, and the
 * registered top folders between a text file in the program folder and a TopDirsFile. The reading
 * and the writing half spell out the same section and key names separately, so a key renamed in
 * one of them only would come back as its default in the next run. The settings functions work on
 * the ini object they are given, while the list functions read and write their file themselves.
 */
#include "kestrelsettings.h"

#include "library/folderscan.h"
#include "platform/folders.h"

namespace {
const QString kForm = QStringLiteral("Form");
const QString kOda = QStringLiteral("ODA");
const QString kDwg = QStringLiteral("DWG");
const QString kCad = QStringLiteral("Cad");
const QString kImage = QStringLiteral("Image");
} // namespace

KestrelSettings readKestrelSettings(const platform::IniFile& ini, QSize designedSize,
                                    QSize screenSize, const QString& defaultTopDir)
{
    KestrelSettings s;
    s.width = ini.readInteger(kForm, QStringLiteral("Width"), designedSize.width());
    s.height = ini.readInteger(kForm, QStringLiteral("Height"), designedSize.height());
    // The default needs the width read above, so the order of these reads matters: with a screen
    // 1920 wide and a stored width of 800 it is (1920 - 800) / 2 = 560.
    s.left = ini.readInteger(kForm, QStringLiteral("Left"), (screenSize.width() - s.width) / 2);
    s.top = ini.readInteger(kForm, QStringLiteral("Top"), (screenSize.height() - s.height) / 2);
    s.odaFullName = ini.readString(kOda, QStringLiteral("FullName"), QString());
    s.topDir = ini.readString(kDwg, QStringLiteral("topDir"), defaultTopDir);
    s.subDir = ini.readString(kDwg, QStringLiteral("subDir"), QString());
    s.showDxf = ini.readBool(kDwg, QStringLiteral("showDxf"), true);
    s.dispFlag = ini.readBool(kOda, QStringLiteral("dispFlag"), false);
    s.lspName = ini.readString(kCad, QStringLiteral("lspName"), defaultLspName());
    // The default given to readString() is for an absent key; this covers a key that is there with
    // an empty value.
    if (s.lspName.isEmpty())
        s.lspName = defaultLspName();
    s.clip = ini.readBool(kImage, QStringLiteral("Clip"), true);
    s.backgroundPictures = ini.readBool(kImage, QStringLiteral("Background"), true);
    return s;
}

void writeKestrelSettings(platform::IniFile& ini, const KestrelSettings& s)
{
    ini.writeInteger(kForm, QStringLiteral("Width"), s.width);
    ini.writeInteger(kForm, QStringLiteral("Height"), s.height);
    ini.writeInteger(kForm, QStringLiteral("Left"), s.left);
    ini.writeInteger(kForm, QStringLiteral("Top"), s.top);
    ini.writeString(kOda, QStringLiteral("FullName"), s.odaFullName);
    ini.writeString(kDwg, QStringLiteral("topDir"), s.topDir);
    ini.writeString(kDwg, QStringLiteral("subDir"), s.subDir);
    ini.writeBool(kDwg, QStringLiteral("showDxf"), s.showDxf);
    ini.writeBool(kOda, QStringLiteral("dispFlag"), s.dispFlag);
    ini.writeString(kCad, QStringLiteral("lspName"), s.lspName);
    ini.writeBool(kImage, QStringLiteral("Clip"), s.clip);
    ini.writeBool(kImage, QStringLiteral("Background"), s.backgroundPictures);
}

QString topDirsFilePath()
{
    return platform::programFolder() + QStringLiteral("/KestrelTopDirs.txt");
}

bool readTopDirsFile(TopDirsFile& file)
{
    // Read into a local, so that a failed read leaves the caller's file untouched.
    platform::TextContent content;
    if (!platform::readTextFile(topDirsFilePath(), content,
                                 platform::InvalidBytes::KeepAsFileName))
        return false;
    file.encoding = content.encoding;
    file.lineBreak = content.lineBreak;
    file.folders.clear();
    // Trimming serves the test only: a folder is kept with the blanks its line has.
    for (const QString& line : std::as_const(content.lines))
        if (!line.trimmed().isEmpty())
            file.folders.append(line);
    sortNames(file.folders);
    return true;
}

bool writeTopDirsFile(const TopDirsFile& file)
{
    return platform::writeTextFile(topDirsFilePath(), file.folders, file.encoding, file.lineBreak);
}
