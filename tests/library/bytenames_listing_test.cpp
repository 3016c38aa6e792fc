// Drawings whose file names are not UTF-8 (code page 932 names unpacked from
// Windows archives, stray bytes) are listed, walked and pictured like any
// other, by the bytes of their names.
#include "library/folderscan.h"
#include "library/hintfile.h"
#include "library/librarysearch.h"
#include "library/librarybrowser.h"
#include "library/thumbfit.h"
#include "library/treedrawings.h"
#include "platform/codepage.h"
#include "platform/filenames.h"
#include "platform/textfile.h"
#include "support/bytenames.h"
#include "support/drawingtree.h"
#include "support/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

// A DWG of the corpus with a BMP preview.
QString previewDrawing() { return testpaths::corpusDir() + QStringLiteral("/dwg/AC1015/libredwg__sample_2000.dwg"); }

// Nine UTF-8 names, a code page 932 name and a name with a stray byte:
// eleven drawings in folder (as bytes), and a folder of a code page 932 name
// holding one more.
struct ByteNamedLibrary {
    QTemporaryDir dir;
    QList<QByteArray> names;

    ByteNamedLibrary()
    {
        const QByteArray base = QFile::encodeName(dir.path()) + '/';
        for (const QString& name : makeDrawings(dir.path(), 8, QStringLiteral("d")))
            names.append(name.toUtf8());
        names.append(QStringLiteral("図面.DWG").toUtf8());
        names.append(bytenames::kCp932DrawingName);
        names.append("stray\xff.dwg");
        bytenames::copyFile(previewDrawing(), base + bytenames::kCp932DrawingName);
        bytenames::writeFile(base + "stray\xff.dwg", {});
        writeFixtureFile(dir.filePath(QStringLiteral("図面.DWG")));
        writeFixtureFile(dir.filePath(QStringLiteral("notes.txt")));
        ::mkdir((base + "\x90\x7d\x96\xca").constData(), 0755);  // 図面 in code page 932
        bytenames::writeFile(base + "\x90\x7d\x96\xca/" + bytenames::kCp932DrawingName, {});
    }
    ~ByteNamedLibrary() { bytenames::removeTree(dir.path()); }
    QString path(const QByteArray& name) const
    {
        return platform::fileNameFromBytes(QFile::encodeName(dir.path()) + '/' + name);
    }
};

QList<QByteArray> sortedBytes(const QStringList& names)
{
    QList<QByteArray> bytes;
    for (const QString& name : names)
        bytes.append(platform::fileNameToBytes(name));
    std::sort(bytes.begin(), bytes.end());
    return bytes;
}

} // namespace

TEST(ByteNames, EveryDrawingOfAFolderIsListed)
{
    ByteNamedLibrary library;
    QList<QByteArray> expected = library.names;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(expected.size(), 11);
    EXPECT_EQ(sortedBytes(listDrawings(library.dir.path(), QStringLiteral(".dwg"))), expected);

    const QStringList folders = listFoldersBelow(library.dir.path());
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(platform::fileNameToBytes(folders[0]),
              QFile::encodeName(library.dir.path()) + "/\x90\x7d\x96\xca");
    EXPECT_TRUE(holdsDrawing(folders[0], QStringLiteral(".dwg")));

    QList<QByteArray> tree;
    for (const QByteArray& name : library.names)
        tree.append(platform::fileNameToBytes(library.path(name)));
    tree.append(platform::fileNameToBytes(library.path("\x90\x7d\x96\xca/" + bytenames::kCp932DrawingName)));
    std::sort(tree.begin(), tree.end());
    EXPECT_EQ(sortedBytes(treeDrawings(library.dir.path())), tree);
}

TEST(ByteNames, TheBrowserListsThemAndTheirPicturesAreRead)
{
    ByteNamedLibrary library;
    library::LibraryBrowser browser;
    browser.setTopFolders({library.dir.path()});
    browser.chooseTopFolder(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.scanning(); }, 10000));
    EXPECT_EQ(browser.folders().size(), 2);
    EXPECT_EQ(browser.drawings().size(), 11);
    const int at = int(browser.drawings().indexOf(platform::fileNameFromBytes(bytenames::kCp932DrawingName)));
    ASSERT_GE(at, 0);
    EXPECT_EQ(platform::displayFileName(browser.drawings()[at], "CP932"), QStringLiteral("テスト.dwg"));
    const QString path = browser.drawingPath(at);
    EXPECT_EQ(platform::fileNameToBytes(path),
              QFile::encodeName(library.dir.path()) + '/' + bytenames::kCp932DrawingName);

    // The drawing's own preview, read through its name of bytes, as from the corpus file.
    QImage viaBytes(64, 64, QImage::Format_RGB32), direct(64, 64, QImage::Format_RGB32);
    EXPECT_EQ(library::fillSlotPicture(path, viaBytes, true), library::SlotPicture::Preview);
    EXPECT_EQ(library::fillSlotPicture(previewDrawing(), direct, true), library::SlotPicture::Preview);
    EXPECT_EQ(viaBytes, direct);
    // A picture beside a drawing of such a name is found by the same bytes.
    const QByteArray bmp = QFile::encodeName(library.dir.path()) + "/stray\xff.bmp";
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QFile::remove(library.dir.filePath(QStringLiteral("white.bmp")));
    ASSERT_TRUE(picture.save(library.dir.filePath(QStringLiteral("white.bmp")), "BMP"));
    ASSERT_TRUE(bytenames::copyFile(library.dir.filePath(QStringLiteral("white.bmp")), bmp));
    QImage slot(16, 16, QImage::Format_RGB32);
    EXPECT_EQ(library::fillSlotPicture(library.path("stray\xff.dwg"), slot, false), library::SlotPicture::Bmp);
}

// The index keeps such a drawing under its exact bytes, finds it by the name
// the user reads, and its description comes from the folder's description
// file, which names it in the ANSI code page as Windows programs write it.
TEST(ByteNames, IndexedDescribedAndFoundByTheNameShown)
{
    ByteNamedLibrary library;
    const QByteArray key = platform::encodeText(platform::displayFileName(platform::fileNameFromBytes("\x83\x65\x83\x58\x83\x67")),
                                                platform::ansiCodePageName());
    ASSERT_TRUE(bytenames::writeFile(QFile::encodeName(library.dir.path()) + "/KestrelHint.txt",
                                     key + ",\x83\x75\x83\x8b\x83\x67 M10\r\n"));  // ボルト M10
    // The folder 図面 (in code page 932) describes its drawing too, and the
    // program writes a description file there by the folder's bytes.
    const QString sub = library.path("\x90\x7d\x96\xca");
    ASSERT_TRUE(platform::writeTextFile(library::hintFilePath(sub), {platform::displayFileName(platform::fileNameFromBytes("\x83\x65\x83\x58\x83\x67"))
                                         + QStringLiteral(",中の図面")},
                                        platform::TextEncoding::Utf8Bom, QStringLiteral("\r\n")));
    search::LibraryIndex index(library::libraryIndexOptions());
    ASSERT_TRUE(index.open(library.dir.filePath(QStringLiteral("index.sqlite"))));
    const search::RefreshStats stats = index.refresh({library.dir.path()}, true);
    EXPECT_EQ(stats.drawings, 12);

    const QString shown = platform::displayFileName(platform::fileNameFromBytes(bytenames::kCp932DrawingName));
    const std::vector<search::Match> found = index.find(shown.left(3), {library.dir.path()});
    ASSERT_EQ(found.size(), 2u);  // the one in the top folder and the one in the folder 図面
    for (const search::Match& m : found) {
        EXPECT_EQ(platform::fileNameToBytes(m.name), bytenames::kCp932DrawingName);
        EXPECT_TRUE(platform::isFile(m.path()));
    }
    const auto top = std::find_if(found.begin(), found.end(),
                                  [&](const search::Match& m) { return m.folder == library.dir.path(); });
    ASSERT_NE(top, found.end());
    EXPECT_TRUE(top->described);
    EXPECT_EQ(top->description,
              platform::decodeBytes("\x83\x75\x83\x8b\x83\x67 M10", platform::ansiCodePageName()));
    const auto inSub = std::find_if(found.begin(), found.end(),
                                    [&](const search::Match& m) { return m.folder == sub; });
    ASSERT_NE(inSub, found.end());
    EXPECT_EQ(inSub->description, QStringLiteral("中の図面"));

    const std::vector<search::Match> stray = index.find(QStringLiteral("stray"), {library.dir.path()});
    ASSERT_EQ(stray.size(), 1u);
    EXPECT_EQ(platform::fileNameToBytes(stray[0].path()),
              QFile::encodeName(library.dir.path()) + "/stray\xff.dwg");
}

// A new description file names such a drawing by the name the user reads,
// and the lookup of the status line finds it under that name.
TEST(ByteNames, DescriptionLinesUseTheNameShown)
{
    const QString name = platform::fileNameFromBytes(bytenames::kCp932DrawingName);
    const QString shown = platform::displayFileName(name);
    EXPECT_FALSE(platform::hasEscapedBytes(shown));
    QStringList lines;
    EXPECT_TRUE(library::updateHintLines(lines, {name, QStringLiteral("a b.dwg")}));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], library::drawingKey(shown) + u',' + shown);
    EXPECT_EQ(library::drawingKey(name), library::drawingKey(shown));
    EXPECT_FALSE(library::updateHintLines(lines, {name, QStringLiteral("a b.dwg")}));  // named already
    lines[0] = library::drawingKey(shown) + QStringLiteral(",説明");
    EXPECT_EQ(library::findDescription(lines, library::drawingKey(name)), QStringLiteral("説明"));
}

// The fuzz target's kept inputs: names that once broke the mapping.
#define LLVMFuzzerTestOneInput fuzzFileNamesEntry
#include "../../fuzz/fuzz_filenames.cpp"
#include "support/fuzzreplay.h"

TEST(FileNames, KeptFuzzInputsRoundTrip)
{
    EXPECT_GE(fuzzreplay::replay(QStringLiteral("fuzz_filenames"), LLVMFuzzerTestOneInput), 3);
}
