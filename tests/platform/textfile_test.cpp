// Text files: encodings detected by their marks, lines split at every kind of
// break, and files written back byte for byte in the encoding they were read in.
#include "platform/textfile.h"

#include "../../fuzz/fuzz_textfile.cpp"
#include "support/fuzzreplay.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::TextEncoding;

namespace {

// Text files without a mark are read in the ANSI code page; these tests
// stand on a Japanese system's.
const bool kJapaneseCodePage = [] {
    qputenv("TESSALINE_ANSI_CODEPAGE", "932");
    return true;
}();

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

struct EncodingCase {
    const char* name;
    QByteArray fileBytes;
    TextEncoding encoding;
    QStringList lines;
    QByteArray writtenBack = {};  // when not the bytes read: a last line gets its break
};

const QString kZumen = QStringLiteral("Ｃ：＼図面");  // full-width letters and a full-width backslash

std::vector<EncodingCase> encodingCases()
{
    const QByteArray utf8 = QStringLiteral("/lib/図面\n/lib/部品\n").toUtf8();
    QByteArray utf16le = bytes({0xFF, 0xFE});
    QByteArray utf16be = bytes({0xFE, 0xFF});
    for (const QChar c : QStringLiteral("図面\r\nA\r\n")) {
        utf16le.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
        utf16be.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
    }
    // "Ｃ：＼図面" in CP932, then "ｱ" (half-width katakana), CR LF between.
    const QByteArray cp932 = bytes({0x82, 0x62, 0x81, 0x46, 0x81, 0x5F, 0x90, 0x7D, 0x96, 0xCA,
                                    0x0D, 0x0A, 0xB1, 0x0D, 0x0A});
    return {
        {"utf8_with_mark", bytes({0xEF, 0xBB, 0xBF}) + utf8, TextEncoding::Utf8Bom,
         {QStringLiteral("/lib/図面"), QStringLiteral("/lib/部品")}},
        {"utf8_without_mark", utf8, TextEncoding::Utf8,
         {QStringLiteral("/lib/図面"), QStringLiteral("/lib/部品")}},
        {"ascii_without_mark", "C:/a\n/b", TextEncoding::Ansi, {"C:/a", "/b"}, "C:/a\n/b\n"},
        {"utf16_le", utf16le, TextEncoding::Utf16LE, {QStringLiteral("図面"), "A"}},
        {"utf16_be", utf16be, TextEncoding::Utf16BE, {QStringLiteral("図面"), "A"}},
        {"cp932_full_width", cp932, TextEncoding::Ansi, {kZumen, QStringLiteral("ｱ")}},
        {"cr_breaks", "a\rb\r", TextEncoding::Ansi, {"a", "b"}},
        {"blank_lines_kept", "a\n\nb\n", TextEncoding::Ansi, {"a", "", "b"}},
        {"empty_file", "", TextEncoding::Ansi, {}},
        {"mark_only", bytes({0xEF, 0xBB, 0xBF}), TextEncoding::Utf8Bom, {}},
        // A text that begins with U+FEFF after the mark: only the mark goes.
        {"utf8_two_marks", bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 'a', '\n'}), TextEncoding::Utf8Bom,
         {QStringLiteral("\uFEFFa")}},
        {"utf16_le_two_marks", bytes({0xFF, 0xFE, 0xFF, 0xFE, 'A', 0, '\n', 0}), TextEncoding::Utf16LE,
         {QStringLiteral("\uFEFFA")}},
        {"utf16_be_two_marks", bytes({0xFE, 0xFF, 0xFE, 0xFF, 0, 'A', 0, '\n'}), TextEncoding::Utf16BE,
         {QStringLiteral("\uFEFFA")}},
        {"utf16_le_three_marks", bytes({0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE}), TextEncoding::Utf16LE,
         {QStringLiteral("\uFEFF\uFEFF")}, bytes({0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, '\n', 0})},
        {"utf16_be_mark_only", bytes({0xFE, 0xFF}), TextEncoding::Utf16BE, {}},
    };
}

class TextFileEncodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(TextFileEncodings, ReadsAndWritesBackTheSameBytes)
{
    const EncodingCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KestrelTopDirs.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.fileBytes);
    }
    platform::TextContent content;
    ASSERT_TRUE(platform::readTextFile(path, content));
    EXPECT_EQ(content.encoding, c.encoding);
    EXPECT_EQ(content.lines, c.lines);

    ASSERT_TRUE(platform::writeTextFile(path, content.lines, content.encoding, content.lineBreak));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_EQ(written.toHex(' '), (c.writtenBack.isEmpty() ? c.fileBytes : c.writtenBack).toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(Table, TextFileEncodings, ::testing::ValuesIn(encodingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A file saved with three UTF-8 marks: the first is the file's mark, the other
// two are the text's, and reading and writing it back keeps them.
TEST(TextFile, OnlyTheFirstOfSeveralMarksIsTheFilesMark)
{
    const QString finding = QStringLiteral(TESSALINE_SOURCE_DIR "/../shared/findings/three-marks-utf8.txt");
    QFile original(finding);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray originalBytes = original.readAll();

    platform::TextContent content;
    ASSERT_TRUE(platform::readTextFile(finding, content));
    EXPECT_EQ(content.encoding, TextEncoding::Utf8Bom);
    EXPECT_EQ(content.lines, QStringList{QStringLiteral("\uFEFF\uFEFF")});

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    ASSERT_TRUE(platform::writeFileAtomically(
        copy, platform::encodeTextAs(platform::decodeText(originalBytes, content.encoding), content.encoding)));
    QFile written(copy);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toHex(' '), originalBytes.toHex(' '));
}

// The fuzz target stops on text that does not survive decoding and encoding
// again; the inputs it once stopped on are kept and replayed.
TEST(TextFile, KeptFuzzInputsReplayWithoutFailure)
{
    EXPECT_GE(fuzzreplay::replay(QStringLiteral("fuzz_textfile"), LLVMFuzzerTestOneInput), 3);
}

TEST(TextFile, TextTheAnsiCodePageCannotHoldIsWrittenAsUtf8WithMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.txt"));
    const QStringList lines{QStringLiteral("/lib/한국어"), QStringLiteral("/lib/図面")};
    TextEncoding used = TextEncoding::Ansi;
    ASSERT_TRUE(platform::writeTextFile(path, lines, TextEncoding::Ansi, QStringLiteral("\n"), &used));
    EXPECT_EQ(used, TextEncoding::Utf8Bom);

    platform::TextContent content;
    ASSERT_TRUE(platform::readTextFile(path, content));
    EXPECT_EQ(content.lines, lines);
    EXPECT_EQ(content.encoding, TextEncoding::Utf8Bom);
}

TEST(TextFile, TextTheAnsiCodePageHoldsIsWrittenInIt)
{
    TextEncoding used = TextEncoding::Utf8;
    const QByteArray out = platform::encodeTextAs(kZumen, TextEncoding::Ansi, &used);
    EXPECT_EQ(used, TextEncoding::Ansi);
    EXPECT_EQ(out, bytes({0x82, 0x62, 0x81, 0x46, 0x81, 0x5F, 0x90, 0x7D, 0x96, 0xCA}));
}

TEST(TextFile, MissingUnreadableOrOversizedFilesReadAsFailures)
{
    QTemporaryDir dir;
    platform::TextContent content;
    EXPECT_FALSE(platform::readTextFile(dir.filePath(QStringLiteral("missing.txt")), content));
    EXPECT_FALSE(platform::readTextFile(dir.path(), content));

    const QString big = dir.filePath(QStringLiteral("big.txt"));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(platform::kMaxTextFileBytes + 1));  // sparse: costs no disk
    f.close();
    EXPECT_FALSE(platform::readTextFile(big, content));
}

TEST(TextFile, AFailedWriteLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    EXPECT_FALSE(platform::writeTextFile(dir.filePath(QStringLiteral("no/such/folder/x.txt")),
                                         {"a"}, TextEncoding::Ansi));

    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    ASSERT_TRUE(platform::writeTextFile(path, {"old"}, TextEncoding::Ansi));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool written = platform::writeTextFile(path, {"new"}, TextEncoding::Ansi);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!written) {  // (running as root the folder stays writable)
        platform::TextContent content;
        ASSERT_TRUE(platform::readTextFile(path, content));
        EXPECT_EQ(content.lines, QStringList{"old"});
    }
}

TEST(TextFile, DamagedBytesNeverFailTheRead)
{
    // An odd UTF-16 tail, a cut CP932 lead byte, stray bytes: all read, none crash.
    const QByteArray samples[] = {
        bytes({0xFF, 0xFE, 0x41}), bytes({0xFE, 0xFF, 0xD8, 0x00}), bytes({0x82}),
        bytes({0x41, 0x00, 0xFF, 0x0D}), bytes({0xEF, 0xBB})};
    for (const QByteArray& s : samples) {
        const TextEncoding e = platform::detectEncoding(s);
        const QStringList lines = platform::splitLines(platform::decodeText(s, e));
        EXPECT_LE(lines.size(), 2);
    }
}

} // namespace
