// The program's own folders and the clean-up of the conversion folder.
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates an empty file, or empties an existing one; the QFile closes it on leaving.
void touch(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

TEST(Folders, TheHomeSettingChoosesTheProgramFolder)
{
    QTemporaryDir dir;
    // This folder does not exist yet, so the checks below prove that asking for the program folder
    // creates it, and likewise for the conversion folder.
    const QString home = dir.filePath(QStringLiteral("home"));
    qputenv("TESSALINE_HOME", home.toLocal8Bit());
    EXPECT_EQ(platform::programFolder(), home);
    EXPECT_TRUE(QDir(home).exists());
    EXPECT_EQ(platform::conversionFolder(), home + QStringLiteral("/convert"));
    EXPECT_TRUE(QDir(home + QStringLiteral("/convert")).exists());
    EXPECT_TRUE(platform::settingsFilePath().startsWith(home + QLatin1Char('/')));
    EXPECT_TRUE(platform::settingsFilePath().endsWith(QLatin1String(".ini")));
    qunsetenv("TESSALINE_HOME");
}

TEST(Folders, CleanUpDeletesOnlyDxfFilesOfTheFolderItself)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    touch(folder + QStringLiteral("/a.dxf"));
    touch(folder + QStringLiteral("/B.DXF"));
    touch(folder + QStringLiteral("/.hidden.dxf"));
    touch(folder + QStringLiteral("/keep.dwg"));
    touch(folder + QStringLiteral("/keep.dxf.bak"));
    // A folder whose own name ends in .dxf must stay, along with the file inside it.
    QDir().mkpath(folder + QStringLiteral("/sub.dxf"));
    touch(folder + QStringLiteral("/sub.dxf/inner.dxf"));
    // Stands for a user's drawing outside the conversion folder, reached from inside only through
    // a link.
    QTemporaryDir user;
    touch(user.filePath(QStringLiteral("users.dxf")));
    QFile::link(user.filePath(QStringLiteral("users.dxf")), folder + QStringLiteral("/link.dxf"));

    // The three are a.dxf, B.DXF and .hidden.dxf: the ending matches in either case and hidden
    // files count, while the link and the folder are neither deleted nor counted.
    EXPECT_EQ(platform::deleteDxfFiles(folder), 3);
    // Hidden entries are asked for, since a surviving .hidden.dxf would otherwise go unnoticed.
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                                    QDir::Name);
    EXPECT_EQ(left, (QStringList{"keep.dwg", "keep.dxf.bak", "link.dxf", "sub.dxf"}));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/sub.dxf/inner.dxf")));
    EXPECT_TRUE(QFile::exists(user.filePath(QStringLiteral("users.dxf"))));
}

} // namespace
