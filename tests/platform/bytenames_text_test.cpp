// Paths whose names are bytes that are not UTF-8 in the program's text files
// (the settings file, the top-folder list) and on their way to an editor.
#include "platform/editor.h"
#include "platform/filenames.h"
#include "platform/inifile.h"
#include "platform/textfile.h"
#include "support/bytenames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using platform::InvalidBytes;
using platform::TextEncoding;

namespace {

const bool kJapaneseCodePage = [] {
    qputenv("TESSALINE_ANSI_CODEPAGE", "932");
    return true;
}();

// 図面 in code page 932: a folder unpacked from a Windows archive.
const QByteArray kCp932Folder("\x90\x7d\x96\xca", 4);
const QString kHeldFolder = platform::fileNameFromBytes(kCp932Folder);

struct EncodingCase {
    const char* name;
    TextEncoding encoding;  // the file's encoding before the path is written
};

class PathInTextFile : public testing::TestWithParam<EncodingCase> {};

// Whatever encoding the file had, a path that is not UTF-8 is written as its
// own bytes in UTF-8 with a mark, and reads back byte for byte; the other
// lines (Japanese text, a stray U+FFFD) read as before.
TEST_P(PathInTextFile, IsWrittenAsItsBytesAndReadBackTheSame)
{
    const QString path = QStringLiteral("/home/u/") + kHeldFolder + QStringLiteral("/配管");
    const QStringList lines{QStringLiteral("[DWG]"), QStringLiteral("topDir=") + path,
                            QStringLiteral("note=ボール弁")};
    TextEncoding used = GetParam().encoding;
    const QByteArray bytes = platform::encodeTextAs(lines.join(u'\n'), GetParam().encoding, &used);
    EXPECT_EQ(used, TextEncoding::Utf8Bom);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("topDir=/home/u/" + kCp932Folder + "/\xE9\x85\x8D\xE7\xAE\xA1"));
    ASSERT_EQ(platform::detectEncoding(bytes), TextEncoding::Utf8Bom);
    EXPECT_EQ(platform::splitLines(platform::decodeText(bytes, TextEncoding::Utf8Bom,
                                                        InvalidBytes::KeepAsFileName)),
              lines);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, PathInTextFile,
    testing::Values(EncodingCase{"ansi", TextEncoding::Ansi}, EncodingCase{"utf8", TextEncoding::Utf8},
                    EncodingCase{"utf8Bom", TextEncoding::Utf8Bom},
                    EncodingCase{"utf16LE", TextEncoding::Utf16LE},
                    EncodingCase{"utf16BE", TextEncoding::Utf16BE}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// Files written before (or by hand) read as they always did: only bytes that
// are not UTF-8 in a UTF-8 file are kept instead of replaced, and only where
// the caller asks for file names.
TEST(PathInTextFile, FilesWithoutSuchBytesReadAsBefore)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString replaced;  // read as text
        QString kept;      // read as file names
    } cases[] = {
        {"ansi", "C:\\" + QByteArray("\x90\x7d\x96\xca"), QStringLiteral("C:\\図面"),
         QStringLiteral("C:\\図面")},
        {"utf8", "/d/\xE5\x9B\xB3\xE9\x9D\xA2", QStringLiteral("/d/図面"), QStringLiteral("/d/図面")},
        {"utf8Bom", "\xEF\xBB\xBF/d/\xE5\x9B\xB3", QStringLiteral("/d/図"), QStringLiteral("/d/図")},
        {"utf8BomStrayByte", "\xEF\xBB\xBF/d/\x90", QStringLiteral("/d/\uFFFD"),
         QStringLiteral("/d/") + platform::fileNameFromBytes("\x90")},
        {"utf16LE", QByteArray("\xFF\xFE/\0d\0", 6), QStringLiteral("/d"), QStringLiteral("/d")},
    };
    for (const Case& c : cases) {
        const TextEncoding encoding = platform::detectEncoding(c.bytes);
        EXPECT_EQ(platform::decodeText(c.bytes, encoding), c.replaced) << c.name;
        EXPECT_EQ(platform::decodeText(c.bytes, encoding, InvalidBytes::KeepAsFileName), c.kept)
            << c.name;
    }
}

// The ini file keeps such a path through save and a new read.
TEST(PathInTextFile, AnIniFileKeepsThePathThroughSaveAndRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    const QString path = dir.path() + u'/' + kHeldFolder;
    {
        platform::IniFile ini(file);
        ini.writeString(QStringLiteral("DWG"), QStringLiteral("subDir"), path);
        ASSERT_TRUE(ini.save());
    }
    const platform::IniFile again(file);
    EXPECT_EQ(again.readString(QStringLiteral("DWG"), QStringLiteral("subDir"), {}), path);
    EXPECT_EQ(platform::fileNameToBytes(again.readString(QStringLiteral("DWG"), QStringLiteral("subDir"), {})),
              QFile::encodeName(dir.path()) + '/' + kCp932Folder);
}

// ---- the editor ------------------------------------------------------------------

TEST(EditorUrl, CarriesTheBytesOfThePath)
{
    struct Case {
        QByteArray pathBytes;
        QByteArray encodedUrl;
    } cases[] = {
        {"/lib/My Parts/KestrelHint.txt", "file:///lib/My%20Parts/KestrelHint.txt"},
        {"/lib/" + kCp932Folder + "/KestrelHint.txt", "file:///lib/%90%7D%96%CA/KestrelHint.txt"},
        {"/lib/\xE5\x9B\xB3/a\x82.txt", "file:///lib/%E5%9B%B3/a%82.txt"},
    };
    for (const Case& c : cases) {
        const QUrl url = platform::fileUrlOf(platform::fileNameFromBytes(c.pathBytes));
        EXPECT_TRUE(url.isValid()) << c.encodedUrl.constData();
        EXPECT_EQ(url.toEncoded(), c.encodedUrl);
        EXPECT_EQ(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()), c.pathBytes);
    }
}

// Sets TESSALINE_EDITOR while it lives.
class EditorSetting {
public:
    explicit EditorSetting(const QString& value) { qputenv("TESSALINE_EDITOR", value.toUtf8()); }
    ~EditorSetting() { qunsetenv("TESSALINE_EDITOR"); }
};

struct EditCase {
    const char* name;
    QByteArray folder;  // below the test folder
    QByteArray file;
    const char* save;   // how the stand-in editor writes the file it is given ($f)
};

class EditorOnPath : public testing::TestWithParam<EditCase> {};

// The editor command edits exactly the file, also when its folder or its
// own name is not UTF-8, and also when it saves by renaming a new file over
// the old one.
TEST_P(EditorOnPath, EditsTheFileItself)
{
    const EditCase& c = GetParam();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty()) << "the tests run with a private XDG_RUNTIME_DIR";
    QTemporaryDir dir;
    const QByteArray top = QFile::encodeName(dir.path());
    const QByteArray folder = top + '/' + c.folder;
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray file = folder + '/' + c.file;
    ASSERT_TRUE(bytenames::writeFile(file, "KV-1,ボール弁\n"));
    const QString script = dir.filePath(QStringLiteral("editor.sh"));
    const QByteArray done = top + "/done";
    ASSERT_TRUE(bytenames::writeFile(QFile::encodeName(script),
                                     QByteArray("f=\"$1\"\n") + c.save + "\n: > '" + done + "'\n"));
    {
        const EditorSetting setting(QStringLiteral("/bin/sh '%1'").arg(script));
        ASSERT_TRUE(platform::editor().open(platform::fileNameFromBytes(file)));
        QElapsedTimer waited;
        waited.start();
        while (::access(done.constData(), F_OK) != 0 && waited.elapsed() < 10000)
            QThread::msleep(10);
    }
    QFile edited;
    ASSERT_TRUE(platform::openForRead(edited, platform::fileNameFromBytes(file)));
    EXPECT_EQ(edited.readAll(), "KV-1,ボール弁\nGV-2,ゲート弁\n");
    EXPECT_FALSE(platform::fileStatus(platform::fileNameFromBytes(file)).isSymLink);
    bytenames::removeTree(dir.path());
}

INSTANTIATE_TEST_SUITE_P(
    Names, EditorOnPath,
    testing::Values(
        EditCase{"utf8InPlace", "配管", "KestrelHint.txt", "printf 'GV-2,ゲート弁\\n' >> \"$f\""},
        EditCase{"cp932FolderInPlace", kCp932Folder, "KestrelHint.txt",
                 "printf 'GV-2,ゲート弁\\n' >> \"$f\""},
        EditCase{"cp932FolderByRename", kCp932Folder, "KestrelHint.txt",
                 "{ cat \"$f\"; printf 'GV-2,ゲート弁\\n'; } > \"$f.new\" && mv \"$f.new\" \"$f\""},
        EditCase{"cp932FileInPlace", "lib", "\x90\x7d\x96\xca.txt",
                 "printf 'GV-2,ゲート弁\\n' >> \"$f\""}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

} // namespace
