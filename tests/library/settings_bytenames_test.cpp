// The registered top folders and the start folders of the settings when their
// names are bytes that are not UTF-8: saved and read back byte for byte,
// whatever encoding the files had; files without such names read as before.
#include "library/kestrelsettings.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "support/drawingtree.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::TextEncoding;

namespace {

const bool kJapaneseCodePage = [] {
    qputenv("TESSALINE_ANSI_CODEPAGE", "932");
    return true;
}();

// 図面 and 配管 in code page 932.
const QByteArray kCp932Zumen("\x90\x7d\x96\xca", 4);
const QByteArray kCp932Haikan("\x94\x7a\x8a\xc7", 4);

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ListCase {
    const char* name;
    QByteArray before;  // the list file as it was (empty: none)
};

class TopFolderList : public testing::TestWithParam<ListCase> {};

TEST_P(TopFolderList, KeepsFoldersThatAreNotUtf8)
{
    ProgramHome home;
    if (!GetParam().before.isEmpty()) {
        ASSERT_TRUE(writeFixtureFile(topDirsFilePath(), GetParam().before));
    }
    TopDirsFile file;
    readTopDirsFile(file);
    const QString odd = platform::fileNameFromBytes("/lib/" + kCp932Zumen);
    const QString mixed = platform::fileNameFromBytes("/lib/部品/" + kCp932Haikan + "/x\xff");
    file.folders.append({odd, mixed});
    ASSERT_TRUE(writeTopDirsFile(file));

    const QByteArray written = fileBytes(topDirsFilePath());
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(written.contains("/lib/" + kCp932Zumen + file.lineBreak.toLatin1()));  // its own line break kept
    TopDirsFile again;
    ASSERT_TRUE(readTopDirsFile(again));
    EXPECT_TRUE(again.folders.contains(odd));
    EXPECT_TRUE(again.folders.contains(mixed));
    EXPECT_EQ(again.folders.size(), file.folders.size());
    for (const QString& folder : std::as_const(file.folders))
        EXPECT_TRUE(again.folders.contains(folder)) << qPrintable(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TopFolderList,
    testing::Values(ListCase{"none", {}}, ListCase{"ansi", "C:\\" + kCp932Zumen + "\r\n"},
                    ListCase{"utf8", "/d/\xE5\x9B\xB3\n"},
                    ListCase{"utf8Bom", "\xEF\xBB\xBF/d/a\n/d/b\n"},
                    ListCase{"utf16LE", QByteArray("\xFF\xFE/\0d\0\n\0", 8)}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// A list file written before reads as it always did.
TEST(TopFolderList, OldFilesReadAsBefore)
{
    struct Case {
        QByteArray bytes;
        QStringList folders;
    } cases[] = {
        {"C:\\" + kCp932Zumen + "\r\n", {QStringLiteral("C:\\図面")}},
        {"/d/\xE5\x9B\xB3\n/a\n", {QStringLiteral("/a"), QStringLiteral("/d/図")}},
        {"\xEF\xBB\xBF/b\n\n/a\n", {QStringLiteral("/a"), QStringLiteral("/b")}},
    };
    for (const Case& c : cases) {
        ProgramHome home;
        ASSERT_TRUE(writeFixtureFile(topDirsFilePath(), c.bytes));
        TopDirsFile file;
        ASSERT_TRUE(readTopDirsFile(file));
        EXPECT_EQ(file.folders, c.folders) << c.bytes.toHex().constData();
    }
}

struct SettingsCase {
    const char* name;
    QByteArray before;  // the settings file as it was (empty: none)
};

class StartFolders : public testing::TestWithParam<SettingsCase> {};

// topDir and subDir (and the converter and add-on paths) survive a restart
// byte for byte; the rest of the settings are untouched.
TEST_P(StartFolders, SurviveARestartByteForByte)
{
    ProgramHome home;
    const QString iniPath = home.file(QStringLiteral("Kestrel.ini"));
    if (!GetParam().before.isEmpty()) {
        ASSERT_TRUE(writeFixtureFile(iniPath, GetParam().before));
    }
    const QSize designed(700, 500), screen(1920, 1080);
    KestrelSettings s = readKestrelSettings(platform::IniFile(iniPath), designed, screen, "/prog");
    s.topDir = platform::fileNameFromBytes("/lib/" + kCp932Zumen);
    s.subDir = platform::fileNameFromBytes("バルブ/" + kCp932Haikan);
    s.odaFullName = platform::fileNameFromBytes("/opt/" + kCp932Zumen + "/conv");
    s.lspName = platform::fileNameFromBytes("/lsp/\x82\xa0.lsp");
    s.width = 777;
    {
        platform::IniFile ini(iniPath);
        writeKestrelSettings(ini, s);
        ASSERT_TRUE(ini.save());
    }
    EXPECT_TRUE(fileBytes(iniPath).contains("subDir=\xE3\x83\x90\xE3\x83\xAB\xE3\x83\x96/" + kCp932Haikan));
    const KestrelSettings back = readKestrelSettings(platform::IniFile(iniPath), designed, screen, "/prog");
    EXPECT_EQ(platform::fileNameToBytes(back.topDir), "/lib/" + kCp932Zumen);
    EXPECT_EQ(back.subDir, s.subDir);
    EXPECT_EQ(back.odaFullName, s.odaFullName);
    EXPECT_EQ(back.lspName, s.lspName);
    EXPECT_EQ(back.width, 777);
    EXPECT_EQ(back.showDxf, s.showDxf);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartFolders,
    testing::Values(SettingsCase{"none", {}},
                    SettingsCase{"ansi", "[DWG]\r\ntopDir=C:\\" + kCp932Zumen + "\r\nshowDxf=0\r\n"},
                    SettingsCase{"utf8", "[DWG]\ntopDir=/d/\xE5\x9B\xB3\n"},
                    SettingsCase{"utf16LE", QByteArray("\xFF\xFE[\0D\0W\0G\0]\0\n\0", 14)}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

} // namespace
