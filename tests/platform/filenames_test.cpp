/*
 * Checks that file names which are not valid UTF-8 survive the trip through QString and can still
 * be used on disk. fileNameFromBytes turns each undecodable byte into one lone low surrogate and
 * fileNameToBytes turns it back, so the listing, opening, linking and removing functions can take
 * a QString and still reach the exact file. For people and for command texts such a name is not
 * usable as it is: displayFileName gives readable text, and textPathOf gives a path in plain
 * UTF-8. The tests that touch the disk build their paths as bytes first and convert them
 * afterwards.
 */
#include "platform/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/bytenames.h"

#include <algorithm>

using platform::fileNameFromBytes;
using platform::fileNameToBytes;

namespace {

// Reads as テスト.dwg in CP932 and is not valid UTF-8, so its QString form always carries escapes.
const QByteArray kCp932Name = bytenames::kCp932DrawingName;

} // namespace

TEST(FileNames, EveryHighByteAloneRoundTripsAsOneEscape)
{
    // The counter is an int because an 8-bit one could never pass 0xFF and end the loop.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QByteArray bytes = QByteArray("a") + char(b) + "b.dwg";
        const QString name = fileNameFromBytes(bytes);
        // Seven units: a, the escape, b and the four of ".dwg". Byte 0x80 becomes U+DC80 and byte
        // 0xFF becomes U+DCFF.
        ASSERT_EQ(name.size(), 7) << b;
        EXPECT_EQ(name[1].unicode(), 0xDC00 + b) << b;
        EXPECT_TRUE(platform::hasEscapedBytes(name)) << b;
        EXPECT_EQ(fileNameToBytes(name), bytes) << b;
    }
}

TEST(FileNames, MixedAndValidNames)
{
    // U+10080 is the pair D800 DC80 in UTF-16, and its second half looks just like the escape of
    // byte 0x80. Only an unpaired one may count as an escape, so the same character followed by a
    // stray 0x80 is D800 DC80 DC80 and does count. The bytes ED B2 80 would decode to U+DC80
    // itself; they must be escaped byte by byte, or they would come back as the single byte 0x80.
    // The overlong C0 AF must likewise not turn into a slash.
    const struct {
        const char* label;
        QByteArray bytes;
        bool escaped;
    } cases[] = {
        {"ascii", "Valve 1.dwg", false},
        {"utf8 japanese", "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.dwg", false},
        {"utf8 four bytes", "\xf0\x9f\x98\x80.dwg", false},
        {"pair ending in the escape range (U+10080)", "\xf0\x90\x82\x80.dwg", false},
        {"U+10080 then a stray byte", "\xf0\x90\x82\x80\x80", true},
        {"cp932", kCp932Name, true},
        {"utf8 then stray byte", "\xe5\x9b\xb3\xff.dwg", true},
        {"cut sequence", "\xe5\x9b.dwg", true},
        {"overlong slash", "a\xc0\xaf" "b", true},
        {"encoded surrogate", "\xed\xb2\x80", true},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", true},
        {"path with cp932 folder", "/lib/\x90\x7d\x96\xca/a.dwg", true},
    };
    for (const auto& c : cases) {
        const QString name = fileNameFromBytes(c.bytes);
        EXPECT_EQ(platform::hasEscapedBytes(name), c.escaped) << c.label;
        EXPECT_EQ(fileNameToBytes(name), c.bytes) << c.label;
        // An escaped name has no counterpart here, since fromUtf8 puts replacement characters
        // where the bytes are invalid.
        if (!c.escaped) {
            EXPECT_EQ(name, QString::fromUtf8(c.bytes)) << c.label;
        }
    }
    // The valid part of a mixed name stays readable text.
    EXPECT_TRUE(fileNameFromBytes("\xe5\x9b\xb3\xff.dwg").startsWith(QString::fromUtf8("図")));
}

TEST(FileNames, DisplayNamesDecodeInTheCodePageElseMarkTheBytes)
{
    // The code page applies only to the escaped bytes: a UTF-8 folder and a CP932 name in one path
    // both come out right, and a fully valid name ignores the encoding. A byte that the code page
    // cannot decode is shown as U+FFFD.
    const struct {
        const char* label;
        QByteArray bytes;
        QByteArray encoding;
        const char* shown;
    } cases[] = {
        {"cp932 name", kCp932Name, "CP932", "テスト.dwg"},
        {"cp932 folder and name", "/lib/\x90\x7d\x96\xca/" + kCp932Name, "CP932",
         "/lib/図面/テスト.dwg"},
        {"utf8 folder, cp932 name", "/\xe5\x9b\xb3/" + kCp932Name, "CP932", "/図/テスト.dwg"},
        {"stray byte", "a\xff.dwg", "CP932", "a\xef\xbf\xbd.dwg"},
        {"valid utf8 unchanged", "\xe3\x83\x86.dwg", "CP932", "テ.dwg"},
        {"latin-1 name in 1252", "caf\xe9.dwg", "CP1252", "café.dwg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::displayFileName(fileNameFromBytes(c.bytes), c.encoding),
                  QString::fromUtf8(c.shown))
            << c.label;
}

TEST(FileNames, ListsTestsOpensAndRemovesByBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Kept as bytes so that the raw names can be appended without passing through a QString.
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    const QByteArray names[] = {kCp932Name, "stray\xff.dwg", "plain.dwg"};
    for (const QByteArray& name : names)
        ASSERT_TRUE(bytenames::writeFile(base + name, "content of " + name));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    QList<platform::DirEntry> entries = platform::listDirectory(dir.path());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    // Three files and one folder; the entries for the folder itself and its parent are not listed.
    ASSERT_EQ(entries.size(), 4);
    QList<QByteArray> listed;
    for (const auto& e : entries) {
        listed.append(fileNameToBytes(e.name));
        EXPECT_EQ(e.isDir, e.name == QLatin1String("sub"));
    }
    for (const QByteArray& name : names)
        EXPECT_TRUE(listed.contains(name)) << name.toHex().constData();

    for (const QByteArray& name : names) {
        const QString path = fileNameFromBytes(base + name);
        EXPECT_TRUE(platform::isFile(path));
        EXPECT_FALSE(platform::isDir(path));
        QFile file;
        ASSERT_TRUE(platform::openForRead(file, path)) << name.toHex().constData();
        EXPECT_EQ(file.readAll(), "content of " + name);
    }
    QFile folder;
    // A folder exists but must not open as a file.
    EXPECT_FALSE(platform::openForRead(folder, fileNameFromBytes(base + "sub")));
    EXPECT_TRUE(platform::isDir(dir.path() + QStringLiteral("/sub")));

    const QString cp932 = fileNameFromBytes(base + kCp932Name);
    const QString link = dir.path() + QStringLiteral("/link.dwg");
    ASSERT_TRUE(platform::makeSymLink(cp932, link));
    QFile viaLink(link);  // Qt's own classes reach it through a UTF-8 name
    ASSERT_TRUE(viaLink.open(QIODevice::ReadOnly));
    EXPECT_EQ(viaLink.readAll(), "content of " + kCp932Name);
    // fileStatus describes the link itself, whereas fileExists below follows it to its target.
    EXPECT_TRUE(platform::fileStatus(link).isSymLink);

    EXPECT_TRUE(platform::removeFile(cp932));
    EXPECT_FALSE(platform::fileExists(cp932));
    EXPECT_FALSE(platform::fileExists(link));  // it leads nowhere now
    // Removing a file that is already gone reports failure.
    EXPECT_FALSE(platform::removeFile(cp932));
    // The file with the stray byte is still there, and Qt's own clean-up goes through decoded
    // names, so the tree is removed by bytes before the QTemporaryDir ends.
    bytenames::removeTree(dir.path());
}

// What a command text carries for a file whose name is not UTF-8: a link of
// a UTF-8 name, its display name, that leads to exactly that file.
TEST(FileNames, TextPathsLeadToTheSameFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    ASSERT_TRUE(bytenames::writeFile(base + kCp932Name, "one"));
    ASSERT_TRUE(bytenames::writeFile(base + "a\xff.dwg", "two"));
    const QString plain = dir.path() + QStringLiteral("/plain.dwg");
    // A path that is already UTF-8 needs no link and comes back unchanged.
    EXPECT_EQ(platform::textPathOf(plain), plain);

    const QString cp932 = fileNameFromBytes(base + kCp932Name);
    const QString text = platform::textPathOf(cp932);
    ASSERT_FALSE(text.isEmpty());
    // toUtf8 cannot reproduce an escaped byte while fileNameToBytes does, so the two agree only
    // when the path holds no escapes.
    EXPECT_TRUE(text.toUtf8() == fileNameToBytes(text)) << "UTF-8 all through";
    EXPECT_EQ(QFileInfo(text).fileName(),
              platform::displayFileName(QFileInfo(cp932).fileName()));
    QFile viaText(text);
    ASSERT_TRUE(viaText.open(QIODevice::ReadOnly));
    EXPECT_EQ(viaText.readAll(), "one");
    EXPECT_EQ(platform::textPathOf(cp932), text);  // the same link again

    const QString other = platform::textPathOf(fileNameFromBytes(base + "a\xff.dwg"));
    ASSERT_FALSE(other.isEmpty());
    // Links to different files lie in different folders, so two names that display alike could not
    // collide.
    EXPECT_NE(QFileInfo(other).path(), QFileInfo(text).path());
    QFile viaOther(other);
    ASSERT_TRUE(viaOther.open(QIODevice::ReadOnly));
    EXPECT_EQ(viaOther.readAll(), "two");
    bytenames::removeTree(dir.path());
}
