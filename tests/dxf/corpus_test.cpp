// The probes and the reader on the real drawings of the shared corpus.
#include "reader_fixtures.h"
#include "recording_canvas.h"
#include "support/paths.h"

#include "dxf/loading.h"
#include "dxf/probes.h"
#include "dxf/reader.h"
#include "dxf/render.h"
#include "platform/reportsink.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dxf;

namespace {

// Runs the file probes and the DXF reader over a folder of sample drawings and over small files
// written on the spot. The first test takes the usual path: the signature decides whether a file
// is refused, the version probe chooses the encoding, and ReadDxf fills a store. Folder names
// serve as expected values, since a drawing lies in a folder named after its version. This listing
// is sorted because a directory iterator promises no order, and failures should come in the same
// order on every machine.
QStringList corpusFiles(const QString& folder, const QStringList& patterns)
{
    QStringList files;
    QDirIterator it(testpaths::corpusDir() + u'/' + folder, patterns, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

bool isBinaryDxf(const QString& path)
{
    QFile f(path);
    // The marker is 18 characters long. A file that cannot be opened counts as not binary.
    return f.open(QIODevice::ReadOnly) && f.read(18) == "AutoCAD Binary DXF";
}

// The encoding of a version, with the Japanese ANSI code page.
QByteArray japaneseEncoding(const QString& version)
{
    // Comparing as text works because the tags have the same length and prefix: "AC1018" sorts
    // before "AC1021". An empty version sorts first and so gets CP932.
    return version.compare(QLatin1String("AC1021")) < 0 ? "CP932" : "UTF-8";
}

TEST(Corpus, EveryAsciiDxfReadsWithoutReportAndBinaryOnesAreRefused)
{
    // One sink gathers the reports of all files and is checked once after the loop.
    platform::CollectingReportSink reports;
    const QStringList files = corpusFiles("dxf", {"*.dxf", "*.DXF"});
    // Stops the test if the folder is missing or too small, since a loop over nothing would pass.
    // More than 80 files with exactly 80 read also means that at least one was refused.
    ASSERT_GT(files.size(), 80);
    int read = 0;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QString signature;
        ASSERT_TRUE(ReadFileSignature(path, signature));
        // Two independent views must agree: the probe's signature and the full marker read
        // directly from the file.
        EXPECT_EQ(SignatureRefused(signature), isBinaryDxf(path));
        if (SignatureRefused(signature))
            continue;
        QString version;
        ASSERT_TRUE(ReadDxfVersion(path, version));
        // The folder's name is the version to expect, except for "noversion", whose files must
        // give an empty string.
        const QString folder = QFileInfo(path).dir().dirName();
        EXPECT_EQ(version, folder == "noversion" ? QString() : folder);

        DxfStore s;
        QString result, acadVer;
        ReadDxf(s, path, nullptr, &reports, result, japaneseEncoding(version), acadVer);
        EXPECT_EQ(result, QString());
        EXPECT_EQ(acadVer, version);
        EXPECT_FALSE(s.Layers.empty());
        for (const TTextBlk& t : s.DrawTexts)
            EXPECT_FALSE(t.str.isEmpty());
        ++read;
    }
    EXPECT_EQ(read, 80);
    // The message is built just when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(reports.reports.empty()) << reports.reports.front().text.toStdString();
}

TEST(Corpus, DwgUnderDxfNameIsRefused)
{
    QTemporaryDir dir;
    int refused = 0;
    for (const QString& dwg : corpusFiles("dwg", {"*.dwg"})) {
        // All copies land in one folder and QFile::copy does not overwrite, so two drawings with
        // the same base name would fail the assertion below.
        const QString copy = dir.filePath(QFileInfo(dwg).completeBaseName() + ".dxf");
        ASSERT_TRUE(QFile::copy(dwg, copy));
        QString signature;
        ASSERT_TRUE(ReadFileSignature(copy, signature));
        const QString tag = QFileInfo(dwg).dir().dirName();
        // Drawings in other folders must still get through the signature probe, but no refusal is
        // demanded of them.
        if (tag.startsWith("AC1")) {
            EXPECT_TRUE(SignatureRefused(signature)) << dwg.toStdString();
            ++refused;
        }
    }
    EXPECT_GT(refused, 60);
}

TEST(Probes, MissingAndShortFiles)
{
    QTemporaryDir dir;
    // Filled beforehand, so that an empty string afterwards proves the probe cleared it.
    QString signature = "x", version = "x";
    // A missing file is no failure for the probes: they return true and leave an empty result.
    EXPECT_TRUE(ReadFileSignature(dir.filePath("none.dxf"), signature));
    EXPECT_TRUE(signature.isEmpty());
    EXPECT_TRUE(ReadDxfVersion(dir.filePath("none.dxf"), version));
    EXPECT_TRUE(version.isEmpty());

    QFile shortFile(dir.filePath("short.dxf"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // Five bytes, one short of a tag such as AC1032. The signature must come back empty, not cut
    // short.
    shortFile.write("AC101");
    shortFile.close();
    EXPECT_TRUE(ReadFileSignature(shortFile.fileName(), signature));
    EXPECT_TRUE(signature.isEmpty());

    EXPECT_TRUE(SignatureRefused("AC1032"));
    EXPECT_FALSE(SignatureRefused("AC103"));
    EXPECT_TRUE(SignatureRefused("AutoCA"));
    // The first six characters of an ordinary text DXF: group code 0, a line break and the start
    // of SECTION.
    EXPECT_FALSE(SignatureRefused("  0\nSE"));
    EXPECT_EQ(EncodingForVersion("AC1021"), "UTF-8");
    EXPECT_EQ(EncodingForVersion("AC1032"), "UTF-8");
    // UTF-8 begins with AC1021. For older or unknown versions the test asks just that the encoding
    // is another one.
    EXPECT_NE(EncodingForVersion("AC1018"), "UTF-8");
    EXPECT_NE(EncodingForVersion(""), "UTF-8");
}

TEST(Probes, VersionComesOnlyFromTheHeader)
{
    QTemporaryDir dir;
    // Every call rewrites the same file. Truncating keeps a longer earlier text from showing
    // through, and closing writes the buffered bytes out before the probe reads them.
    const auto versionOf = [&dir](const std::string& text) {
        QFile f(dir.filePath("v.dxf"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.data(), qint64(text.size()));
        f.close();
        QString version;
        EXPECT_TRUE(ReadDxfVersion(f.fileName(), version));
        return version;
    };
    using dxftest::pairs;
    // The one complete case: the HEADER section, the variable's name under code 9 and its value
    // under code 1. The cases below each break one part of it.
    EXPECT_EQ(versionOf(pairs({{2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1018"}})), "AC1018");
    EXPECT_EQ(versionOf(pairs({{9, "$ACADVER"}, {1, "AC1018"}})), "");
    EXPECT_EQ(versionOf(pairs({{2, "HEADER"}, {9, "$ACADVER"}, {3, "AC1018"}})), "");
    // The header comes second here, and the result is empty: the search does not go past another
    // section to find it.
    EXPECT_EQ(versionOf(pairs({{2, "ENTITIES"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1018"}})),
              "");
    // The first line is no group code, so the probe gives up although a good header follows.
    EXPECT_EQ(versionOf("x\ny\n" + pairs({{2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1018"}})), "");
}

struct JapaneseCase {
    const char* file;
    const char* version;
};

TEST(Corpus, JapaneseTextsAndLayersDecodeInEveryVersion)
{
    const JapaneseCase cases[] = {
        {"ja_r2000_cp932.dxf", "AC1015"},
        {"ja_r2004_cp932.dxf", "AC1018"},
        {"ja_r2010_utf8.dxf", "AC1024"},
        {"ja_r2018_utf8.dxf", "AC1032"},
    };
    // Chosen to be hard to decode: half-width kana, circled digits that plain Shift_JIS lacks, and
    // 表, whose second byte in CP932 equals a backslash. Code that handled the bytes before
    // decoding would damage it.
    const QStringList expectedTexts = {
        QStringLiteral("図面番号 A-101"), QStringLiteral("配管 バルブ φ50"),
        QStringLiteral("ﾊﾝｶｸ ｶﾅ"), QStringLiteral("継手①②③"),
        QStringLiteral("表～示\\テスト"),
    };
    for (const JapaneseCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = testpaths::corpusDir() + "/dxf-ja/" + c.file;
        QString version;
        ASSERT_TRUE(ReadDxfVersion(path, version));
        EXPECT_EQ(version, c.version);
        DxfStore s;
        QString result, acadVer;
        ReadDxf(s, path, nullptr, nullptr, result, japaneseEncoding(version), acadVer);
        ASSERT_EQ(result, QString());

        QStringList texts;
        for (const TTextBlk& t : s.DrawTexts)
            texts << t.str;
        for (const QString& expected : expectedTexts)
            EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("弁")));
        // The formatting codes of a multi-line text stay in the string as they are; reading does
        // not strip them.
        EXPECT_TRUE(texts.contains(QStringLiteral(
            "{\\f@ＭＳ ゴシック|b0|i0|c128|p49;第一行}\\P第二行 ∅")))
            << texts.join('\n').toStdString();

        QStringList layers;
        for (const TLayer& l : s.Layers)
            layers << l.Name;
        for (const char* name : {"配管", "文字", "非表示"})
            EXPECT_TRUE(layers.contains(QString::fromUtf8(name))) << name;
        // The names were collected in the order of s.Layers, so a position in one list is valid in
        // the other.
        const TLayer& off = s.Layers[size_t(layers.indexOf(QStringLiteral("非表示")))];
        // The negative colour keeps its sign in the store, and the layer is marked as not visible.
        EXPECT_EQ(off.color, -5);
        EXPECT_FALSE(off.visible);
        EXPECT_EQ(s.Layers[size_t(layers.indexOf(QStringLiteral("文字")))].ltype, "DASHED");

        bool block = false;
        for (const TBlockBlk& b : s.Blocks)
            block |= b.name == QStringLiteral("記号");
        EXPECT_TRUE(block);
        ASSERT_FALSE(s.DrawInserts.empty());
        // The insert refers to its block by name, so both names must decode to the same string.
        EXPECT_EQ(s.DrawInserts[0].name, QStringLiteral("記号"));
    }
}

// MTEXTs with column data in an embedded object keep their own height and
// flags, and are drawn.
TEST(Corpus, MtextColumnsKeepTheirHeightAndAreDrawn)
{
    DxfStore s;
    QString result;
    ASSERT_TRUE(LoadDxfFile(s, testpaths::corpusDir() + "/dxf/AC1032/ezdxf__mtext_columns_R2018.dxf",
                            nullptr, nullptr, result));
    ASSERT_EQ(result, QString());
    ASSERT_EQ(s.DrawTexts.size(), 3u);
    for (const TTextBlk& t : s.DrawTexts) {
        // If the pairs of the embedded object were taken for the text's own, they would overwrite
        // these two fields.
        EXPECT_EQ(t.code40, 1.0);
        EXPECT_EQ(t.code70, 0);
    }
    PrepareDrawing(s);
    QImage picture(400, 300, QImage::Format_RGB32);
    RecordingCanvas canvas(picture);
    // The view is centred on the middle of the extents and spans their full width and height, and
    // (200, 150) is the middle of the 400 by 300 picture, so every text lies in view.
    const TAcadPoint center{(s.ExtMin.X + s.ExtMax.X) / 2, (s.ExtMin.Y + s.ExtMax.Y) / 2, 0};
    DrawDxf(s, {}, center, platform::clBlack, double(s.ExtMax.X - s.ExtMin.X),
            double(s.ExtMax.Y - s.ExtMin.Y), 1, canvas, QPoint(200, 150), 400, 300, 0.95, 0, true,
            false);
    EXPECT_EQ(canvas.of(CanvasCall::Text).size(), 3u);
}

} // namespace
