/*
 * Takes small DXF texts, corpus drawings and kept fuzzer inputs from file to drawable arrays.
 * LoadDxfFile first decides whether a file is read at all, then fills the store; PrepareDrawing
 * afterwards flattens and expands what was read. loadDrawing runs both in that order and is tested
 * for its outcome, its reports and the hook between the two steps. Most inputs are written into
 * the fixture's temporary folder as code and value pairs, so each test shows the drawing it relies
 * on.
 */
#include "dxf/loading.h"
#include "dxf/loaddrawing.h"

#include "dxf/flatten.h"

#include "../fuzz/dxf_prepare_exercise.h"
#include "dxf/probes.h"
#include "platform/reportsink.h"
#include "platform/codepage.h"
#include "support/memorylimit.h"
#include "support/paths.h"

#include "../bench/gen/hostilegen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

using namespace dxf;

// DXF text from "code\nvalue\n" pairs written one pair per line as "code value".
QByteArray dxfText(std::initializer_list<const char*> pairs)
{
    QByteArray out;
    for (const char* pair : pairs) {
        const QByteArray p(pair);
        const qsizetype space = p.indexOf(' ');
        // Only the first space splits the pair, so a value may contain spaces itself.
        out += p.left(space) + "\r\n" + (space < 0 ? QByteArray() : p.mid(space + 1)) + "\r\n";
    }
    return out;
}

// The HEADER section is closed here, so callers can only append further sections. A test that
// needs another header variable has to build the section itself.
QByteArray header(const char* version)
{
    return dxfText({"0 SECTION", "2 HEADER", "9 $ACADVER"}) + "1\r\n" + version + "\r\n"
           + dxfText({"0 ENDSEC"});
}

// Prepares s, first counting what the preparation will append to each
// drawable array at the point where PrepareDrawing counts it; the arrays must
// grow by exactly that.
void prepareCounted(DxfStore& s, const std::string& name)
{
    // These steps bring the store to the state in which the records are counted. The block
    // polylines are emptied once flattened, so that PrepareDrawing finds none to flatten again,
    // which would add lines beyond the count.
    FlattenBlockPolylines(s);
    emptyArray(s.BlockLwPolys);
    emptyArray(s.BlockLwVerts);
    // A drawing without inserts and blocks gets no index, and the count then receives a null
    // pointer.
    std::optional<BlockIndex> index;
    if (!s.DrawInserts.empty() || !s.Blocks.empty())
        index.emplace(s);
    const ExpansionRoom room = CountPreparedRecords(s, index ? &*index : nullptr);
    // Taken after the flattening above, so the lines it added are part of the starting size and
    // not of the expected growth.
    const std::size_t lines = s.DrawLines.size(), circles = s.DrawCircles.size(),
                      arcs = s.DrawArcs.size(), texts = s.DrawTexts.size();
    // The index describes the store as it was, so it goes before PrepareDrawing changes that
    // store.
    index.reset();
    PrepareDrawing(s);
    EXPECT_EQ(s.DrawLines.size(), lines + room.lines) << name;
    EXPECT_EQ(s.DrawCircles.size(), circles + room.circles) << name;
    EXPECT_EQ(s.DrawArcs.size(), arcs + room.arcs) << name;
    EXPECT_EQ(s.DrawTexts.size(), texts + room.texts) << name;
}

// googletest builds a new fixture for each test, so files and collected reports do not carry over
// from one test to the next. Cases inside one test do share them.
class LoadingTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one. The file is closed by its destructor before the caller gets
        // to use the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    platform::CollectingReportSink reports;
};

// One LINE from (0,0) to (2,1), the smallest drawing here that leaves something to draw.
const QByteArray kOneLine = header("AC1015")
                            + dxfText({"0 SECTION", "2 ENTITIES", "0 LINE", "8 0", "10 0", "20 0",
                                       "11 2", "21 1", "0 ENDSEC", "0 EOF"});

// Two conditions decide: the name must end in .dxf in any letter case, and the first bytes must
// not mark a binary file. A three-byte file is too short for such a mark and counts as read. The
// byte arrays are given explicit lengths because they contain zero bytes, which would otherwise
// end them early.
TEST_F(LoadingTest, WhichFilesAreRead)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool read;
    };
    const Case cases[] = {
        {"drawing.Dxf", kOneLine, true},
        {"DRAWING.DXF", kOneLine, true},
        {"drawing.dxf.bak", kOneLine, false},
        {"drawing.dwg", kOneLine, false},
        {"dwg-bytes.dxf", QByteArray("AC1018\0\0\0\0", 10) + kOneLine, false},
        {"binary.dxf", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22), false},
        {"short.dxf", QByteArray("0\r\n"), true},
    };
    for (const Case& c : cases) {
        const QString path = write(c.name, c.bytes);
        DxfStore s;
        // The marker layer and the marker text show that a refused file changes neither the store
        // nor the result.
        appendRecord(s.Layers).Name = "PREVIOUS";
        QString result = "untouched";
        EXPECT_EQ(LoadDxfFile(s, path, nullptr, nullptr, result), c.read) << c.name;
        if (!c.read) {
            ASSERT_EQ(s.Layers.size(), 1u) << c.name << ": the previous drawing stays";
            EXPECT_EQ(result, "untouched") << c.name;
        }
    }
    DxfStore s;
    QString result;
    EXPECT_FALSE(LoadDxfFile(s, dir.filePath("missing.dxf"), nullptr, nullptr, result));
    // A folder passes the check of the name but cannot be read as a file.
    QDir(dir.path()).mkdir("folder.dxf");
    EXPECT_FALSE(LoadDxfFile(s, dir.filePath("folder.dxf"), nullptr, nullptr, result));
}

// The two bytes C2 B0 are one degree sign in UTF-8. For the older version only the length is
// checked, since which two characters come out depends on the ANSI code page in use.
TEST_F(LoadingTest, EncodingFollowsTheVersion)
{
    auto text = [](const char* version) {
        return header(version)
               + dxfText({"0 SECTION", "2 ENTITIES", "0 TEXT", "8 0", "40 1", "1 \xC2\xB0", "0 ENDSEC",
                          "0 EOF"});
    };
    DxfStore s;
    QString result;
    ASSERT_TRUE(LoadDxfFile(s, write("new.dxf", text("AC1024")), nullptr, nullptr, result));
    ASSERT_EQ(s.DrawTexts.size(), 1u);
    EXPECT_EQ(s.DrawTexts[0].str, QString::fromUtf8("\xC2\xB0")) << "UTF-8 from AC1021 on";
    ASSERT_TRUE(LoadDxfFile(s, write("old.dxf", text("AC1015")), nullptr, nullptr, result));
    // The store still held the text of the first file, so a count of 1 also shows that loading
    // replaces the drawing and does not add to it.
    ASSERT_EQ(s.DrawTexts.size(), 1u);
    EXPECT_EQ(s.DrawTexts[0].str.size(), 2) << "two ANSI characters before AC1021";
}

// Before AC1021 the code page the header names wins over the ANSI code page;
// without one (or with one unknown) the ANSI code page reads the texts.
TEST_F(LoadingTest, EncodingFollowsTheHeadersCodePage)
{
    // The literals are broken after a hex escape because the escape takes in all hex digits that
    // follow: "\xD825" would be read as one number.
    const QByteArray cp1252 = "\xD8" "25 \xB1" "0.5\xB0 caf\xE9";      // Ø25 ±0.5° café
    const QByteArray cp932 = "\x8E\x64\x90\xD8\x95\xD9";              // 仕切弁
    const QString latin = QString::fromUtf8("\xC3\x98" "25 \xC2\xB1" "0.5\xC2\xB0 caf\xC3\xA9");
    const QString japanese = QString::fromUtf8("\xE4\xBB\x95\xE5\x88\x87\xE5\xBC\x81");
    // For the rows without a usable code page the expected text is decoded with the ANSI code page
    // at run time, so they hold on machines with different settings.
    const struct {
        const char* name;
        const char* version;
        const char* codePage;  // nullptr: no $DWGCODEPAGE
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"ANSI_1252", "AC1015", "ANSI_1252", cp1252, latin},
        {"lower case", "AC1018", "ansi_1252", cp1252, latin},
        {"ANSI_932", "AC1015", "ANSI_932", cp932, japanese},
        {"DOS932", "AC1012", "DOS932", cp932, japanese},
        {"none", "AC1015", nullptr, cp932, platform::decodeBytes(cp932, platform::ansiCodePageName())},
        {"unknown", "AC1015", "ANSI_99999", cp1252,
         platform::decodeBytes(cp1252, platform::ansiCodePageName())},
        {"UTF-8 from AC1021 on", "AC1024", "ANSI_1252", latin.toUtf8(), latin},
    };
    for (const auto& c : cases) {
        // Built by hand because header() ends the section before $DWGCODEPAGE could be added.
        QByteArray bytes = dxfText({"0 SECTION", "2 HEADER", "9 $ACADVER"}) + "1\r\n" + c.version + "\r\n";
        if (c.codePage)
            bytes += dxfText({"9 $DWGCODEPAGE"}) + "3\r\n" + c.codePage + "\r\n";
        bytes += dxfText({"0 ENDSEC", "0 SECTION", "2 ENTITIES", "0 TEXT", "8 0", "40 1"}) + "1\r\n"
                 + c.bytes + "\r\n" + dxfText({"0 ENDSEC", "0 EOF"});
        DxfStore s;
        QString result;
        ASSERT_TRUE(LoadDxfFile(s, write("cp.dxf", bytes), nullptr, nullptr, result)) << c.name;
        ASSERT_EQ(s.DrawTexts.size(), 1u) << c.name;
        EXPECT_EQ(s.DrawTexts[0].str, c.text) << c.name;
    }
}

// The prefixes ANSI_ and DOS are accepted in either case and their number is carried over, while
// names such as BIG5 map to a fixed code page. An empty answer means that the name gives no
// encoding, as with a missing number, 0 or 99999.
TEST(Probes, EncodingOfACodePageName)
{
    const struct {
        const char* name;
        QByteArray encoding;
    } cases[] = {
        {"ANSI_1252", "CP1252"}, {"ANSI_932", "CP932"}, {"ansi_1251", "CP1251"}, {"DOS932", "CP932"},
        {"dos437", "CP437"},     {"BIG5", "CP950"},     {"GB2312", "CP936"},     {"KSC5601", "CP949"},
        {"ANSI_0", ""},          {"ANSI_", ""},         {"ANSI_99999", ""},      {"UNICODE", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodingForCodePage(QString::fromLatin1(c.name)), c.encoding) << c.name;
}

// The first LINE is complete when the colour "abc" of the second stops the reader. The load still
// returns true and the error shows only in result, so callers have to look at both.
TEST_F(LoadingTest, BadNumberStillCountsAsRead)
{
    const QByteArray bytes = header("AC1015")
                             + dxfText({"0 SECTION", "2 ENTITIES", "0 LINE", "8 0", "11 1", "0 LINE",
                                        "8 0", "62 abc", "0 ENDSEC", "0 EOF"});
    DxfStore s;
    QString result;
    EXPECT_TRUE(LoadDxfFile(s, write("bad.dxf", bytes), nullptr, nullptr, result));
    EXPECT_FALSE(result.isEmpty());
    PrepareDrawing(s);
    EXPECT_GE(s.DrawLines.size(), 1u) << "what was read before the bad pair is prepared";
}

TEST_F(LoadingTest, PreparationLeavesOnlyTheDrawableArrays)
{
    // One entity of each kind that preparation turns into plain records. The block is placed at X
    // 10 with its base at 0, which tells its copies apart from the entities drawn near the origin.
    const QByteArray bytes =
        header("AC1015")
        + dxfText({"0 SECTION", "2 BLOCKS",
                   "0 BLOCK", "8 0", "2 SQ", "10 0", "20 0", "30 0",
                   "0 LWPOLYLINE", "8 0", "90 4", "70 1", "10 0", "20 0", "10 1", "20 0", "10 1",
                   "20 1", "10 0", "20 1",
                   "0 CIRCLE", "8 0", "10 0", "20 0", "40 1",
                   "0 TEXT", "8 0", "10 0", "20 0", "40 1", "1 T",
                   "0 ENDBLK", "0 ENDSEC",
                   "0 SECTION", "2 ENTITIES",
                   "0 INSERT", "8 0", "2 SQ", "10 10", "20 0",
                   "0 3DFACE", "8 0", "10 0", "20 0", "11 1", "21 0", "12 1", "22 1",
                   "0 ELLIPSE", "8 0", "10 0", "20 0", "11 1", "21 0", "40 0.5", "41 0", "42 6.283185307179586",
                   "0 LEADER", "8 0", "76 2", "10 0", "20 0", "30 0", "10 1", "20 1", "30 0",
                   "0 SOLID", "8 0", "10 0", "20 0", "11 1", "21 0", "12 1", "22 1",
                   "0 SPLINE", "8 0", "70 8", "10 0", "20 0", "10 3", "20 3",
                   "0 LWPOLYLINE", "8 0", "10 0", "20 5", "10 1", "20 5",
                   "0 ENDSEC", "0 EOF"});
    DxfStore s;
    QString result;
    ASSERT_TRUE(LoadDxfFile(s, write("all.dxf", bytes), nullptr, nullptr, result));
    ASSERT_TRUE(result.isEmpty()) << result.toStdString();
    prepareCounted(s, "all.dxf");

    // polyline 1 + ellipse 36 before expansion, square 4, then face 3, leader 1, solid 3, spline 1
    ASSERT_EQ(s.DrawLines.size(), 1u + 36 + 4 + 3 + 1 + 3 + 1);
    EXPECT_EQ(s.DrawLines[37].bname, "SQ") << "expansion copies come after the earlier flattening";
    EXPECT_EQ(s.DrawLines[37].st.X, 10);
    EXPECT_TRUE(s.DrawLines[41].bname.isEmpty()) << "face outlines after all expansion copies";
    EXPECT_EQ(s.DrawCircles.size(), 1u);
    EXPECT_EQ(s.DrawTexts.size(), 1u);
    EXPECT_EQ(dxffuzz::preparedStoreFault(s).toStdString(), "");
    EXPECT_EQ(s.DrawLines.capacity(), s.DrawLines.size()) << "spare room given back";
    // The square and the circle both reach X 1 inside the block, and 1 + 10 = 11.
    EXPECT_EQ(s.ExtMax.X, 11);
    EXPECT_NE(s.DrawLines[0].PenColor, 0u) << "drawing attributes filled last";
}

// Every ASCII DXF of the corpus loads and prepares; afterwards only the kept
// arrays hold records and the extents are finite.
TEST_F(LoadingTest, CorpusDrawingsPrepare)
{
    const QString corpus = testpaths::corpusDir() + "/dxf";
    if (!QDir(corpus).exists())
        GTEST_SKIP() << "no corpus at " << corpus.toStdString();
    int prepared = 0;
    QDirIterator it(corpus, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(".dxf", Qt::CaseInsensitive))
            continue;
        QString signature;
        // The signature is probed separately, so the load must refuse exactly those corpus files
        // whose first bytes are refused.
        const bool binary = ReadFileSignature(path, signature) && SignatureRefused(signature);
        DxfStore s;
        QString result;
        const bool read = LoadDxfFile(s, path, nullptr, &reports, result);
        const std::string name = QDir(corpus).relativeFilePath(path).toStdString();
        EXPECT_EQ(read, !binary) << name;
        if (!read)
            continue;
        EXPECT_TRUE(result.isEmpty()) << name << ": " << result.toStdString();
        prepareCounted(s, name);
        ++prepared;
        EXPECT_EQ(dxffuzz::preparedStoreFault(s).toStdString(), "") << name;
    }
    // Without a lower bound a corpus with hardly any files in it would pass unnoticed.
    EXPECT_GE(prepared, 70);
    EXPECT_TRUE(reports.reports.empty()) << "no reader errors";
}

// Inputs the fuzzer once found go through the whole sequence again.
TEST_F(LoadingTest, FuzzFindingsPrepare)
{
    const QDir found(testpaths::sourceDir() + "/fuzz/regressions/fuzz_dxf");
    for (const QFileInfo& input : found.entryInfoList(QDir::Files)) {
        // The suffix is added because the loader refuses names that do not end in .dxf.
        const QString path = dir.filePath(input.fileName() + ".dxf");
        ASSERT_TRUE(QFile::copy(input.filePath(), path));
        DxfStore s;
        QString result;
        // An input may be refused, which is a valid end for it. Those that are read must also
        // prepare without a fault, even when the reader stopped at an error.
        if (!LoadDxfFile(s, path, nullptr, nullptr, result))
            continue;
        prepareCounted(s, input.fileName().toStdString());
        EXPECT_EQ(dxffuzz::preparedStoreFault(s).toStdString(), "") << input.fileName().toStdString();
    }
}

} // namespace

// The one load-and-prepare call: what each kind of file comes to, with the
// viewer's options (what was read is prepared after a reader error, the
// store shown to a hook between reading and preparing) and the thumbnails'.
TEST_F(LoadingTest, LoadDrawingOutcomes)
{
    const QByteArray badNumber = header("AC1015")
                                 + dxfText({"0 SECTION", "2 ENTITIES", "0 LINE", "8 0", "11 1",
                                            "0 LINE", "8 0", "62 abc", "0 ENDSEC", "0 EOF"});
    struct Case {
        const char* name;
        QByteArray bytes;
        // Decides what follows a reader error. The same bad bytes end as ReadError when this is
        // false and go on to Prepared when it is true; both ways give one report.
        bool keepPartial;
        LoadOutcome outcome;
        int reports;
    };
    const Case cases[] = {
        {"good.dxf", kOneLine, false, LoadOutcome::Prepared, 0},
        {"dwg-bytes.dxf", QByteArray("AC1018\0\0\0\0", 10) + kOneLine, false, LoadOutcome::Binary, 0},
        {"binary.dxf", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22), true, LoadOutcome::Binary, 0},
        {"drawing.txt", kOneLine, true, LoadOutcome::NotRead, 0},
        {"bad-thumbnail.dxf", badNumber, false, LoadOutcome::ReadError, 1},
        {"bad-viewer.dxf", badNumber, true, LoadOutcome::Prepared, 1},
    };
    for (const Case& c : cases) {
        const QString path = write(c.name, c.bytes);
        // The sink belongs to the fixture and would otherwise carry the reports of earlier cases
        // into this count.
        reports.reports.clear();
        DxfStore s;
        appendRecord(s.Layers).Name = "PREVIOUS";
        LoadOptions options;
        options.keepPartial = c.keepPartial;
        bool hooked = false;
        options.beforePrepare = [&](const DxfStore& read) {
            hooked = true;
            // The hook gets the caller's own store, not a copy.
            EXPECT_EQ(&read, &s) << c.name;
        };
        // A QElapsedTimer is invalid until started, so isValid() tells below whether reading
        // began. It must stay invalid for files that are refused.
        QElapsedTimer timer;
        options.readTimer = &timer;
        DrawingLoadTimes times;
        options.times = &times;

        EXPECT_EQ(loadDrawing(s, path, &reports, options), c.outcome) << c.name;

        EXPECT_EQ(int(reports.reports.size()), c.reports) << c.name;
        // A reader error without keepPartial ends before the hook, although part of the drawing
        // was read.
        EXPECT_EQ(hooked, c.outcome == LoadOutcome::Prepared) << c.name;
        if (c.outcome == LoadOutcome::NotRead || c.outcome == LoadOutcome::Binary) {
            EXPECT_FALSE(timer.isValid()) << c.name;
            ASSERT_EQ(s.Layers.size(), 1u) << c.name << ": the previous drawing stays";
        } else {
            EXPECT_TRUE(timer.isValid()) << c.name;
            EXPECT_GE(times.loadSeconds, 0) << c.name;
        }
        if (c.outcome == LoadOutcome::Prepared) {
            EXPECT_GE(s.DrawLines.size(), 1u) << c.name;
        }
        // The short form: a clean read only.
        DxfStore t;
        // The short form returns a bool and has no way to tell of a partial drawing, so the bad
        // number counts as failure here even in the row where the long form says Prepared.
        EXPECT_EQ(loadDrawing(t, path, nullptr), c.outcome == LoadOutcome::Prepared && c.reports == 0)
            << c.name;
    }
    DxfStore s;
    EXPECT_EQ(loadDrawing(s, dir.filePath("missing.dxf"), &reports, LoadOptions{}),
              LoadOutcome::NotRead);
}

// The hook sees the drawing as read: its INSERTs not yet expanded.
TEST_F(LoadingTest, LoadDrawingHookRunsBeforePreparing)
{
    const QByteArray bytes =
        header("AC1015")
        + dxfText({"0 SECTION", "2 BLOCKS", "0 BLOCK", "8 0", "2 B", "10 0", "20 0", "30 0",
                   "0 LINE", "8 0", "10 0", "20 0", "11 1", "21 1", "0 ENDBLK", "0 ENDSEC",
                   "0 SECTION", "2 ENTITIES", "0 INSERT", "8 0", "2 B", "10 5", "20 5", "0 ENDSEC",
                   "0 EOF"});
    DxfStore s;
    LoadOptions options;
    // Both start at values the checks below reject, so a hook that never ran would fail the test.
    std::size_t insertsSeen = 0, linesSeen = 1;
    options.beforePrepare = [&](const DxfStore& read) {
        insertsSeen = read.DrawInserts.size();
        linesSeen = read.DrawLines.size();
    };
    ASSERT_EQ(loadDrawing(s, write("insert.dxf", bytes), &reports, options), LoadOutcome::Prepared);
    EXPECT_EQ(insertsSeen, 1u);
    EXPECT_EQ(linesSeen, 0u);
    // Preparing replaces the INSERT by a copy of the block's line. Its end at X 1 moves by 5,
    // which gives the extent of 6.
    EXPECT_TRUE(s.DrawInserts.empty());
    EXPECT_EQ(s.DrawLines.size(), 1u);
    EXPECT_EQ(s.ExtMax.X, 6);
}

// A drawing that needs more memory than there is: one report, the store
// emptied, and the next drawing loads as usual.
TEST_F(LoadingTest, LoadDrawingReportsOutOfMemoryOnce)
{
    // The limit works on address space, which the sanitizer reserves in large amounts from the
    // start, so the test cannot run under it.
    if (!testmemory::addressSpaceCanBeLimited())
        GTEST_SKIP() << "the address sanitizer reserves more than the limit";
    const QString nested = write("nested.dxf", benchgen::multiplyingInserts(300, 300, 300));
    DxfStore s;
    // Starts as a value the test does not expect, so the outcome has to come from the call.
    LoadOutcome outcome = LoadOutcome::Prepared;
    {
        // 256 shifted left by 20 is 256 MiB. The inner block ends the limit before the checks and
        // the second load, which need memory of their own.
        const testmemory::AddressSpaceLimit limit(qint64(256) << 20);
        LoadOptions options;
        // Even with partial drawings wanted, running out of memory must not end as Prepared: half
        // an expansion is thrown away and the store emptied.
        options.keepPartial = true;
        outcome = loadDrawing(s, nested, &reports, options);
    }
    EXPECT_EQ(outcome, LoadOutcome::OutOfMemory);
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports.front().title, "DxfReport");
    EXPECT_TRUE(reports.reports.front().text.endsWith("メモリが足りないため図面を読み込めません．"));
    EXPECT_TRUE(s.DrawLines.empty());
    EXPECT_TRUE(s.Blocks.empty());

    // Uses the same store again, to show that the failed load left it fit for the next drawing.
    EXPECT_EQ(loadDrawing(s, write("after.dxf", kOneLine), &reports, LoadOptions{}),
              LoadOutcome::Prepared);
    EXPECT_EQ(s.DrawLines.size(), 1u);
}
