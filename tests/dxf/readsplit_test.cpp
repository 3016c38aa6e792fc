// Reading ENTITIES in two parts gives the store of the plain read. Every
// drawing of the table is read once in one pass and then once with the second
// pass started at each place where a cut can be (a line "0" before an entity
// kind), in three kinds of line end; the store, the result text, the version
// and the reports must come out the same whether the first pass took the
// second's records or threw them away.
#include "dxf/progress.h"
#include "dxf/reader.h"
#include "platform/reportsink.h"
#include "../bench/gen/storedigest.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Pairs as DXF lines, codes right-aligned in three columns as files write
// them (a code that is not a number is written as it is).
std::string lines(const Pairs& pairs, const std::string& eol)
{
    // Codes are strings here so that a drawing can have a word where a code belongs. The length is
    // tested before the subtraction because sizes are unsigned: 3 minus 4 would wrap round to a
    // huge count of blanks.
    std::string out;
    for (const auto& [code, value] : pairs) {
        out += std::string(code.size() < 3 ? 3 - code.size() : 0, ' ') + code + eol;
        out += value + eol;
    }
    return out;
}

Pairs operator+(Pairs a, const Pairs& b)
{
    // The left side is taken by value, so in a chain of + the growing result is moved along, but a
    // named list on the left is copied whole. That is fine for small drawings; the large test
    // appends in place instead.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Pairs section(const char* name, const Pairs& content)
{
    return Pairs{{"0", "SECTION"}, {"2", name}} + content + Pairs{{"0", "ENDSEC"}};
}

// HEADER, TABLES (layers, then a table after the LAYER table) and BLOCKS.
Pairs top()
{
    // The layer table names only WALLS and HIDDEN, so "0" and the NEW layers are unknown to it.
    // The LINE and CIRCLE in the block are places for a cut too, which means that some cuts fall
    // before ENTITIES has even begun.
    return section("HEADER", {{"9", "$ACADVER"}, {"1", "AC1015"}, {"9", "$DWGCODEPAGE"},
                              {"3", "ANSI_1252"}})
        + section("TABLES",
                  {{"0", "TABLE"}, {"2", "LAYER"},
                   {"0", "LAYER"}, {"2", "WALLS"}, {"62", "1"}, {"6", "CONTINUOUS"},
                   {"0", "LAYER"}, {"2", "HIDDEN"}, {"62", "-3"}, {"6", "DASHED"},
                   {"0", "ENDTAB"},
                   {"0", "TABLE"}, {"2", "STYLE"}, {"0", "ENDTAB"}})
        + section("BLOCKS", {{"0", "BLOCK"}, {"2", "DOOR"}, {"8", "0"}, {"10", "0"}, {"20", "0"},
                             {"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "1"},
                             {"21", "1"},
                             {"0", "CIRCLE"}, {"8", "WALLS"}, {"62", "0"}, {"10", "0"},
                             {"20", "0"}, {"40", "2"},
                             {"0", "ENDBLK"}});
}

// Colour 256 means by layer, so a LINE without an explicit colour depends on the layer table read
// before it.
Pairs line(const char* layer, const char* x, const char* color = "256")
{
    return {{"0", "LINE"}, {"8", layer}, {"62", color}, {"10", x}, {"20", "1"}, {"30", "0"},
            {"11", "5"}, {"21", "6"}, {"31", "0"}};
}

Pairs lwpolyline(const char* layer)
{
    return {{"0", "LWPOLYLINE"}, {"8", layer}, {"90", "3"}, {"70", "1"}, {"38", "2"},
            {"10", "0"}, {"20", "0"}, {"42", "0.5"}, {"10", "1"}, {"20", "0"},
            {"10", "1"}, {"20", "1"}};
}

Pairs polyline(const char* layer, int vertices)
{
    // The X of each vertex is its index, so the vertices of one polyline can be told apart.
    Pairs p{{"0", "POLYLINE"}, {"8", layer}, {"66", "1"}, {"70", "0"}};
    for (int i = 0; i < vertices; ++i)
        p = p + Pairs{{"0", "VERTEX"}, {"8", layer}, {"10", std::to_string(i)}, {"20", "2"},
                      {"42", "0.25"}};
    return p + Pairs{{"0", "SEQEND"}, {"8", layer}};
}

Pairs text(const char* kind, const char* layer, const char* str)
{
    return {{"0", kind}, {"8", layer}, {"10", "3"}, {"20", "4"}, {"40", "2.5"}, {"1", str},
            {"72", "1"}, {"73", "2"}};
}

Pairs insertWithAttributes(const char* layer)
{
    // The second ATTRIB is on a layer no table names. As neither ATTRIB nor SEQEND is a place for
    // a cut, the attributes always start in the same part as their INSERT.
    return Pairs{{"0", "INSERT"}, {"8", layer}, {"66", "1"}, {"2", "DOOR"}, {"10", "7"},
                 {"20", "8"}, {"41", "2"}, {"50", "30"}}
        + text("ATTRIB", layer, "A-1") + Pairs{{"74", "3"}} + text("ATTRIB", "NEWER", "A-2")
        + Pairs{{"0", "SEQEND"}, {"8", layer}};
}

// One entity of each kind the reader keeps, on known and unknown layers.
Pairs everyKind()
{
    // NEW-A, NEW-B and WALLS come back later in the list, so a cut between two uses leaves the
    // same layer on both sides. The groups after 101 and the TEXT without a string check that
    // skipped and dropped input is treated alike in both parts.
    return line("WALLS", "1") + Pairs{{"0", "CIRCLE"}, {"8", "HIDDEN"}, {"10", "1"}, {"20", "2"},
                                      {"40", "3"}}
        + Pairs{{"0", "ARC"}, {"8", "NEW-A"}, {"10", "1"}, {"20", "2"}, {"40", "3"}, {"50", "10"},
                {"51", "80"}}
        + text("TEXT", "WALLS", "hello")
        + Pairs{{"0", "MTEXT"}, {"8", "NEW-B"}, {"10", "1"}, {"20", "1"}, {"1", "part"},
                {"3", "more"}, {"101", "Embedded Object"}, {"10", "99"}, {"40", "99"}}
        + lwpolyline("NEW-A")
        + Pairs{{"0", "ELLIPSE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "4"}, {"21", "0"},
                {"40", "0.5"}, {"41", "0"}, {"42", "6.28"}}
        + Pairs{{"0", "SOLID"}, {"8", "WALLS"}, {"10", "0"}, {"20", "0"}, {"11", "1"},
                {"21", "0"}, {"12", "0"}, {"22", "1"}, {"13", "1"}, {"23", "1"}}
        + Pairs{{"0", "3DFACE"}, {"8", "NEW-C"}, {"10", "0"}, {"20", "0"}, {"11", "1"},
                {"21", "0"}, {"12", "1"}, {"22", "1"}, {"13", "0"}, {"23", "1"}}
        + Pairs{{"0", "LEADER"}, {"8", "0"}, {"76", "2"}, {"10", "0"}, {"20", "0"}, {"30", "0"},
                {"10", "3"}, {"20", "3"}, {"30", "0"}}
        + Pairs{{"0", "SPLINE"}, {"8", "0"}, {"70", "8"}, {"71", "3"}, {"40", "0"}, {"40", "1"},
                {"10", "0"}, {"20", "0"}, {"30", "0"}, {"10", "2"}, {"20", "1"}, {"30", "0"}}
        + Pairs{{"0", "DIMENSION"}, {"8", "0"}, {"2", "*D1"}, {"10", "1"}, {"20", "1"},
                {"13", "2"}, {"23", "2"}, {"70", "32"}}
        + insertWithAttributes("WALLS") + line("NEW-B", "2") + lwpolyline("WALLS")
        + text("TEXT", "NEW-D", "") + Pairs{{"0", "CIRCLE"}, {"8", "NEW-A"}, {"10", "1"},
                                           {"20", "2"}, {"40", "3"}}
        + line("NEW-E", "3", "5");
}

// Equal results alone would also come from a reader that always threw the second part away. Some
// therefore demands that at least one cut is taken, and None that no cut is.
enum class Joins { Some, None };

struct Drawing {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    std::string (*text)(const std::string& eol);
    Joins joins; // whether some cut must be taken
};

// PairErrorAfterTheCutCountsLinesFromTheStart picks its drawing by position, as entry 3. Add new
// drawings at the end, or change that index as well.
const Drawing kDrawings[] = {
    {"every kind on known and new layers",
     [](const std::string& eol) {
         // With the list written twice, a cut in the middle has the same unknown layers before and
         // after it.
         return lines(top() + section("ENTITIES", everyKind() + everyKind()) + Pairs{{"0", "EOF"}},
                      eol);
     },
     Joins::Some},
    {"POLYLINE vertices, a header left open by a LINE, INSERT with ATTRIBs",
     [](const std::string& eol) {
         // This header has neither a VERTEX nor a SEQEND. The LINE follows it directly, and a
         // stray group 70 comes after the LINE's own groups.
         const Pairs open{{"0", "POLYLINE"}, {"8", "WALLS"}, {"70", "1"}};
         return lines(top()
                          + section("ENTITIES", polyline("WALLS", 3) + line("WALLS", "1")
                                                    + polyline("NEW-A", 2) + open
                                                    + line("HIDDEN", "2") + Pairs{{"70", "9"}}
                                                    + insertWithAttributes("NEW-B")
                                                    + lwpolyline("0") + polyline("0", 4)
                                                    + insertWithAttributes("WALLS"))
                          + Pairs{{"0", "EOF"}},
                      eol);
     },
     Joins::Some},
    {"a value 0 before a code line LINE, a text that says LINE",
     [](const std::string& eol) {
         // The text's value "0" is followed by the line "LINE", which looks like a cut but is out
         // of step with the pairs. Read from there, the lines give LINE, layer NEW-A and X 1, an
         // entity that doesn't exist in the drawing. In the plain read, "LINE" and "NEW-A" are
         // codes that aren't numbers, and their pairs are ignored.
         return lines(top()
                          + section("ENTITIES", line("WALLS", "1")
                                                    + Pairs{{"0", "TEXT"}, {"8", "WALLS"},
                                                            {"1", "0"}, {"LINE", "8"},
                                                            {"NEW-A", "10"}, {"1", "LINE"}}
                                                    + text("TEXT", "0", "LINE")
                                                    + Pairs{{"1", "0"}} + line("WALLS", "2")
                                                    + everyKind())
                          + Pairs{{"0", "EOF"}},
                      eol);
     },
     Joins::Some},
    {"a pair error in the middle of ENTITIES",
     [](const std::string& eol) {
         // The plain read stops at "1.5x". A cut behind it starts the second pass on entities that
         // the plain read never reaches, and these must not appear in the store.
         return lines(top()
                          + section("ENTITIES", everyKind() + line("WALLS", "1.5x")
                                                    + everyKind())
                          + Pairs{{"0", "EOF"}},
                      eol);
     },
     Joins::Some},
    {"no ENTITIES section",
     [](const std::string& eol) {
         // The entities offer plenty of cuts, but they are in a section whose entities aren't
         // read, so nothing from a second pass may be taken.
         return lines(top() + section("OBJECTS", everyKind()) + Pairs{{"0", "EOF"}}, eol);
     },
     Joins::None},
    {"ENTITIES running to the end of the input, a text left open without text",
     [](const std::string& eol) {
         // There is no ENDSEC and no EOF, so the end of the input has to finish the section, and
         // the last TEXT, still without a string, has to be dropped there.
         return lines(top() + Pairs{{"0", "SECTION"}, {"2", "ENTITIES"}} + everyKind()
                          + everyKind() + Pairs{{"0", "TEXT"}, {"8", "WALLS"}, {"10", "1"}},
                      eol);
     },
     Joins::Some},
    {"a POLYLINE header open at ENDSEC takes groups after it",
     [](const std::string& eol) {
         // The open header still takes the groups 70 and 62 from OBJECTS, so the entities aren't
         // final when their section ends.
         return lines(top()
                          + section("ENTITIES", everyKind()
                                                    + Pairs{{"0", "POLYLINE"}, {"8", "WALLS"}})
                          + section("OBJECTS", {{"0", "DICTIONARY"}, {"70", "4"}, {"62", "3"}})
                          + Pairs{{"0", "EOF"}},
                      eol);
     },
     Joins::None},
    {"a layer table and a header variable inside ENTITIES, a second ENTITIES",
     [](const std::string& eol) {
         // Here the entities don't depend only on what comes before the section: NEW-A gets a
         // colour after entities have already used it, the version changes from AC1015 to AC1018,
         // and ENTITIES comes a second time.
         return lines(top()
                          + section("ENTITIES",
                                    everyKind()
                                        + Pairs{{"0", "TABLE"}, {"2", "LAYER"}, {"0", "LAYER"},
                                                {"2", "NEW-A"}, {"62", "4"}, {"0", "ENDTAB"},
                                                {"9", "$ACADVER"}, {"1", "AC1018"}}
                                        + everyKind())
                          + section("ENTITIES", everyKind()) + Pairs{{"0", "EOF"}},
                      eol);
     },
     Joins::None},
    {"VERTEX groups running on into the entities after them",
     [](const std::string& eol) {
         // The POLYLINE has no SEQEND of its own; the next one comes after the attributes in the
         // following everyKind(). A second pass that starts in between finds no sign in its own
         // text that a vertex is open.
         return lines(top()
                          + section("ENTITIES",
                                    everyKind()
                                        + Pairs{{"0", "POLYLINE"}, {"8", "WALLS"}, {"0", "VERTEX"},
                                                {"10", "1"}, {"20", "1"}}
                                        + line("WALLS", "4") + everyKind() + polyline("0", 2)
                                        + everyKind())
                          + Pairs{{"0", "EOF"}},
                      eol);
     },
     Joins::Some},
};

// Everything a caller gets from a read, as text, so that two reads can be compared and a
// difference can be printed.
struct Read {
    QString digest;
    QString result;
    QString version;
    QStringList reports;
};

// Uses a new store and a new sink for each call, so nothing carries over between reads. A null
// split gives the plain read; otherwise the caller sets split->cut and finds in split->joined
// whether the second pass was used.
Read readWith(const std::string& text, dxf::ReadSplit* split)
{
    dxf::DxfStore s;
    platform::CollectingReportSink sink;
    Read read;
    dxf::ReadDxfBytes(s, text, QStringLiteral("t.dxf"), &sink, read.result, "CP1252", read.version,
                      split);
    read.digest = dxfdigest::storeDigest(s);
    for (const platform::Report& r : sink.reports)
        read.reports << platform::reportLine(r);
    return read;
}

void expectSame(const Read& plain, const Read& split, const std::string& where)
{
    EXPECT_EQ(plain.digest, split.digest) << where;
    EXPECT_EQ(plain.result, split.result) << where;
    EXPECT_EQ(plain.version, split.version) << where;
    EXPECT_EQ(plain.reports, split.reports) << where;
}

TEST(ReaderSplit, EveryCutGivesThePlainRead)
{
    for (const Drawing& drawing : kDrawings) {
        for (const std::string eol : {"\n", "\r\n", "\r"}) {
            const std::string text = drawing.text(eol);
            const Read plain = readWith(text, nullptr);
            int cuts = 0, joined = 0;
            // NextSplitCut() returns the first cut at or after the given position, or a negative
            // number when there is none. The search goes on at cut + 1, since starting at cut
            // would find the same place for ever.
            for (long long cut = dxf::NextSplitCut(text, 0); cut >= 0;
                 cut = dxf::NextSplitCut(text, cut + 1)) {
                dxf::ReadSplit split;
                split.cut = cut;
                const Read read = readWith(text, &split);
                // LF and CR both have length 1, so CR is marked separately in the message.
                const std::string where = std::string(drawing.name) + ", line end "
                    + std::to_string(eol.size()) + (eol == "\r" ? " (CR)" : "") + ", cut at "
                    + std::to_string(cut) + ": " + text.substr(size_t(cut), 12);
                expectSame(plain, read, where);
                ++cuts;
                joined += split.joined;
            }
            // Guards against a test that passes because hardly any cuts were found and nothing was
            // compared.
            EXPECT_GT(cuts, 10) << drawing.name;
            if (drawing.joins == Joins::Some)
                EXPECT_GT(joined, 0) << drawing.name;
            else
                EXPECT_EQ(joined, 0) << drawing.name;
        }
    }
}

// The pair error after the cut is reported with the line numbers of the
// whole file, from the part the second pass read.
TEST(ReaderSplit, PairErrorAfterTheCutCountsLinesFromTheStart)
{
    // The drawing with the bad number. The test relies on its place in kDrawings.
    const std::string text = kDrawings[3].text("\n");
    const Read plain = readWith(text, nullptr);
    ASSERT_FALSE(plain.result.isEmpty());
    const long long error = (long long)text.find("1.5x");
    bool joinedBeforeError = false;
    // Only cuts before the bad value matter here: with those, the second pass is the one that
    // meets the error, and it starts counting in the middle of the file.
    for (long long cut = dxf::NextSplitCut(text, 0); cut >= 0 && cut < error;
         cut = dxf::NextSplitCut(text, cut + 1)) {
        dxf::ReadSplit split;
        split.cut = cut;
        const Read read = readWith(text, &split);
        joinedBeforeError |= split.joined;
        EXPECT_EQ(plain.result, read.result);
        EXPECT_EQ(plain.reports, read.reports);
    }
    // Without one joined cut, all errors could have come from the first pass, and the line numbers
    // of the second would be untested.
    EXPECT_TRUE(joinedBeforeError);
}

// Cuts are code lines "0" before a kind of entity that makes its own record,
// however the line is padded; never a VERTEX, SEQEND or ATTRIB.
TEST(ReaderSplit, CutsAreCodeZeroLinesBeforeEntityKinds)
{
    // The padding is on code lines and on the kind " 3DFACE ", and all three line ends occur. The
    // last "0"/"LINE" is not among the expected cuts, as no line end follows LINE. Offset 1 is
    // inside the first line: "0" and "LINE" can be read from there, but a cut has to be at the
    // start of a line, so the search moves on to CIRCLE.
    const std::string text = " 0\nLINE\n0 \r\nVERTEX\n  0\r\nCIRCLE\r\n0\rATTRIB\n0\nSEQEND\n"
                             "\t0\n 3DFACE \n0\nLINE";
    std::vector<long long> cuts;
    for (long long cut = dxf::NextSplitCut(text, 0); cut >= 0; cut = dxf::NextSplitCut(text, cut + 1))
        cuts.push_back(cut);
    const std::vector<long long> expected{0, (long long)text.find("  0\r\nCIRCLE"),
                                          (long long)text.find("\t0")};
    EXPECT_EQ(expected, cuts);
    // From inside a line, the next line start.
    EXPECT_EQ((long long)text.find("  0\r\nCIRCLE"), dxf::NextSplitCut(text, 1));
}

// Keeps every position and not just the last, so that the test can check their order. Before the
// first call the position is 0.
class RecordingProgress : public dxf::DxfProgress {
public:
    void setMaximum(int maximum) override { this->maximum = maximum; }
    int position() const override { return positions.empty() ? 0 : positions.back(); }
    void setPosition(int position) override { positions.push_back(position); }
    int maximum = 0;
    std::vector<int> positions;
};

// A file of several megabytes is split by its size; the store, the version
// and the progress steps are those of the plain read.
TEST(ReaderSplit, LargeFileIsReadInTwoPartsWithTheSameStoreAndProgress)
{
    Pairs entities;
    // Appends in place. Using + here would copy all entities so far for each new one, which takes
    // far too long for 400,000 pairs.
    auto add = [&entities](const Pairs& more) { entities.insert(entities.end(), more.begin(), more.end()); };
    // The limit is the number of pairs, not of entities. Two of three LINEs are on WALLS and the
    // rest on HIDDEN, with the other kinds mixed in at steps of 7, 11 and 5 so that the pattern
    // rarely repeats.
    for (int i = 0; entities.size() < 400000; ++i) {
        // For example, i = 1000 gives 1000 % 977 = 23 and 1000 % 13 = 12, so "23.12".
        const std::string x = std::to_string(i % 977) + "." + std::to_string(i % 13);
        add(line(i % 3 ? "WALLS" : "HIDDEN", x.c_str()));
        if (i % 7 == 0)
            add(lwpolyline(i % 2 ? "NEW-A" : "0"));
        if (i % 11 == 0)
            add(polyline("NEW-B", 3));
        if (i % 5 == 0)
            add(text("TEXT", "0", x.c_str()));
    }
    const std::string text =
        lines(top() + section("ENTITIES", entities) + Pairs{{"0", "EOF"}}, "\r\n");
    // A pair takes at least 3 + 2 + 1 + 2 = 8 bytes, so 400,000 pairs give 3,200,000, just above
    // the 3,145,728 asked for. The split by size below depends on a large file.
    ASSERT_GT(text.size(), size_t(3) << 20);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.dxf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
    file.close();

    auto read = [&](dxf::ReadSplit& split, RecordingProgress& progress, QString& digest) {
        dxf::DxfStore s;
        QString result, version;
        dxf::ReadDxf(s, path, &progress, nullptr, result, "CP1252", version, &split);
        EXPECT_TRUE(result.isEmpty());
        EXPECT_EQ(QStringLiteral("AC1015"), version);
        digest = dxfdigest::storeDigest(s);
    };
    dxf::ReadSplit plainSplit;
    // A cut beyond the end of any text keeps the reader to a single pass, which started confirms
    // below.
    plainSplit.cut = LLONG_MAX;
    RecordingProgress plainProgress, splitProgress;
    QString plainDigest, splitDigest;
    read(plainSplit, plainProgress, plainDigest);
    EXPECT_FALSE(plainSplit.started);
    // With cut left at its default the reader chooses the place itself from the size of the file.
    dxf::ReadSplit bySize;
    read(bySize, splitProgress, splitDigest);
    EXPECT_TRUE(bySize.started);
    EXPECT_TRUE(bySize.joined);
    EXPECT_EQ(plainDigest, splitDigest);
    EXPECT_EQ(50, splitProgress.maximum);
    // The last position must be the same as in the plain read, and the steps must never go back,
    // even though two parts were read. Equal neighbours would still pass as sorted.
    EXPECT_EQ(plainProgress.position(), splitProgress.position());
    EXPECT_TRUE(std::is_sorted(splitProgress.positions.begin(), splitProgress.positions.end()));
    // The same bytes from memory split the same way.
    dxf::ReadSplit inMemory;
    EXPECT_EQ(plainDigest, readWith(text, &inMemory).digest);
    EXPECT_TRUE(inMemory.joined);
}

} // namespace
