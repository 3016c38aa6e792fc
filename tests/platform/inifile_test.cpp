// The settings file reader and writer.
#include "platform/inifile.h"
#include "platform/codepage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Files without a mark are read in the ANSI code page; these tests stand on a
// Japanese system's.
const bool kJapaneseCodePage = [] {
    // A value already set outside wins here, so the suite can be started under another code page;
    // the test that depends on 932 asserts it for itself. This runs while the program's static
    // objects are set up, before the tests run.
    if (qEnvironmentVariableIsEmpty("TESSALINE_ANSI_CODEPAGE"))
        qputenv("TESSALINE_ANSI_CODEPAGE", "932");
    return true;
}();

QString writeIni(const QTemporaryDir& dir, const QByteArray& text)
{
    // The returned path stays usable only while the caller's dir lives, because QTemporaryDir
    // removes its folder when it is destroyed. The QFile closes on return, which flushes the bytes
    // before a reader opens them.
    const QString path = dir.filePath(QStringLiteral("Tessaline.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// The lines vary in one respect each: blanks around the key and value, a $ prefix, trailing
// letters, a number above the int limit of 2147483647, quotes, an empty value. With literals
// compiled as UTF-8 the sample is UTF-8 without a mark, so the topDir checks also need the reader
// to recognise UTF-8 under code page 932.
const QByteArray kSample =
    "; kept comment\r\n"
    "[Form]\r\n"
    "Width=271\r\n"
    " left = -2000 \r\n"
    "Hex=$1F\r\n"
    "Bad=12px\r\n"
    "Huge=99999999999\r\n"
    "[dwg]\r\n"
    "topDir=\"/home/u/図面\"\r\n"
    "subDir=\r\n"
    "[Image]\r\n"
    "Clip=0\r\n"
    "Two=2\r\n"
    "[Other]\r\n"
    "Keep=this\r\n";

struct IntegerCase {
    const char* section;
    const char* key;
    int def;
    int expected;
};

TEST(IniFile, ReadsIntegersWithDefaultsForWhatIsNotANumber)
{
    QTemporaryDir dir;
    const platform::IniFile ini(writeIni(dir, kSample));
    // Where the file holds a usable number, the default differs from it, so returning the default
    // by mistake fails: Width is stored as 271 and asked for with 274. $1F is hexadecimal, 16 + 15
    // = 31. 12px is refused whole and not read as 12.
    const IntegerCase cases[] = {
        {"Form", "Width", 274, 271},   {"FORM", "LEFT", 0, -2000}, {"Form", "Hex", 0, 31},
        {"Form", "Bad", 7, 7},         {"Form", "Huge", 5, 5},     {"Form", "Missing", 316, 316},
        {"Nowhere", "Width", 9, 9},
    };
    for (const IntegerCase& c : cases)
        EXPECT_EQ(ini.readInteger(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
}

TEST(IniFile, ReadsStringsAndBooleans)
{
    QTemporaryDir dir;
    const platform::IniFile ini(writeIni(dir, kSample));
    // The section is written [dwg] in the file, and the quotes around the value are not part of
    // what is returned.
    EXPECT_EQ(ini.readString("DWG", "TOPDIR", "x"), QStringLiteral("/home/u/図面"));
    EXPECT_EQ(ini.readString("DWG", "subDir", "x"), QString());  // present and empty
    EXPECT_TRUE(ini.hasKey("DWG", "subDir"));
    EXPECT_EQ(ini.readString("DWG", "absent", "def"), QStringLiteral("def"));
    // Each stored boolean is asked for with the opposite default, so the default cannot pass for
    // the stored value. Two=2 shows that true is not limited to 1.
    EXPECT_FALSE(ini.readBool("Image", "Clip", true));
    EXPECT_TRUE(ini.readBool("Image", "Two", false));
    EXPECT_TRUE(ini.readBool("Image", "Missing", true));
}

TEST(IniFile, WritesKeysInPlaceAndKeepsWhatItDoesNotKnow)
{
    QTemporaryDir dir;
    const QString path = writeIni(dir, kSample);
    {
        platform::IniFile ini(path);
        // The lookup ignores case and the line keeps the file's own spelling: the text checked
        // below has Width=268, not width=268.
        ini.writeInteger("form", "width", 268);
        ini.writeBool("Image", "Clip", true);
        // No [Cad] section exists yet, so the section and its key are appended at the end of the
        // file.
        ini.writeString("Cad", "lspName", "Voltmere.lsp");
        ASSERT_TRUE(ini.save());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("; kept comment\r\n[Form]\r\nWidth=268\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("Clip=1\r\n"));
    EXPECT_TRUE(text.contains("[Other]\r\nKeep=this\r\n"));
    EXPECT_TRUE(text.endsWith("[Cad]\r\nlspName=Voltmere.lsp\r\n"));

    const platform::IniFile again(path);
    // A second object reads the saved file from disk. Left was not written to, and its line with
    // the extra blanks must still give -2000.
    EXPECT_EQ(again.readInteger("Form", "Width", 0), 268);
    EXPECT_EQ(again.readInteger("Form", "Left", 0), -2000);
    EXPECT_EQ(again.readString("DWG", "topDir", {}), QStringLiteral("/home/u/図面"));
}

TEST(IniFile, AMissingFileReadsEmptyAndIsCreatedInUtf8WithItsMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tessaline.ini"));
    platform::IniFile ini(path);
    // Constructing on a path with no file is no error; reads give their defaults until something
    // is written.
    EXPECT_EQ(ini.readInteger("Form", "Width", 274), 274);
    // The sections are written here in an order that is not alphabetical, and the file must keep
    // that order.
    ini.writeBool("Image", "Clip", true);
    ini.writeInteger("Form", "Width", 274);
    ini.writeString("DWG", "topDir", QStringLiteral("/home/u/図面"));
    ASSERT_TRUE(ini.save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A new file gets LF breaks, while the sample above keeps its CR LF.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF[Image]\nClip=1\n[Form]\nWidth=274\n[DWG]\ntopDir=")
                               + QStringLiteral("/home/u/図面").toUtf8() + "\n");

    const platform::IniFile again(path);
    EXPECT_EQ(again.readString("DWG", "topDir", {}), QStringLiteral("/home/u/図面"));
    EXPECT_EQ(again.readInteger("Form", "Width", 0), 274);
}

// Files without a mark keep having none: one in the ANSI code page stays in
// it, one of plain ASCII is written in the ANSI code page when it gains text
// beyond ASCII.
TEST(IniFile, AnExistingFileWithoutAMarkStaysInTheAnsiCodePage)
{
    ASSERT_EQ(platform::ansiCodePage(), 932);
    struct Case {
        const char* name;
        QString before;
    };
    // The ASCII row has the same bytes in CP932 and UTF-8, so nothing in the file tells them apart
    // until 部品 is added.
    const Case cases[] = {
        {"CP932", QStringLiteral("[DWG]\r\ntopDir=/図面\r\n")},
        {"plain ASCII", QStringLiteral("[DWG]\r\ntopDir=/home\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = writeIni(dir, platform::encodeText(c.before, "CP932"));
        platform::IniFile ini(path);
        ini.writeString("DWG", "subDir", QStringLiteral("部品"));
        ASSERT_TRUE(ini.save());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), platform::encodeText(c.before + QStringLiteral("subDir=部品\r\n"), "CP932"));
        EXPECT_EQ(platform::IniFile(path).readString("DWG", "subDir", {}), QStringLiteral("部品"));
    }
}

TEST(IniFile, AUtf16FileStaysUtf16)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("[DWG]\r\ntopDir=/図面\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    // utf16() gives units in the host's byte order, so these bytes agree with the FF FE mark on a
    // little-endian machine. Each unit takes two bytes, hence size() * 2.
    bytes += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString path = writeIni(dir, bytes);
    platform::IniFile ini(path);
    EXPECT_EQ(ini.readString("dwg", "topdir", {}), QStringLiteral("/図面"));
    ini.writeString("DWG", "subDir", QStringLiteral("部品"));
    ASSERT_TRUE(ini.save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString expected = QStringLiteral("[DWG]\r\ntopDir=/図面\r\nsubDir=部品\r\n");
    QByteArray expectedBytes("\xFF\xFE", 2);
    expectedBytes += QByteArray(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2);
    EXPECT_EQ(f.readAll(), expectedBytes);
}

} // namespace
