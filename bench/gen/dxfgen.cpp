/*
 * Writes a repeatable mixed DXF drawing of a wanted size for the benchmarks and keeps it on disk
 * for later runs. benchDrawing() turns a size into a description, mixedDxfFile() looks for a file
 * made from the same description, and writeMixedDxf() makes it if there is none. DrawingWriter
 * puts out header, tables, blocks and entities in that order through one PairWriter, whose byte
 * count decides when the entities stop. Its members share one handle counter and one random
 * sequence, so an added, dropped or moved draw changes what follows it in the file.
 */
#include "gen/dxfgen.h"
#include "gen/pairwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

namespace benchgen {

namespace {

// xorshift64*: small, fast and the same everywhere.
class Random {
public:
    // Seed 0 still gives a usable start, because the constant is mixed in by XOR; a state of 0
    // would stay 0 through the shifts in next().
    explicit Random(unsigned seed) : state_(0x9E3779B97F4A7C15ULL ^ (uint64_t(seed) * 0x100000001B3ULL)) {}
    uint64_t next()
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }
    // Result is 0 to n - 1. n must be positive, since it is the divisor, so a drawing needs at
    // least one layer and one block for the calls that pass those counts.
    int below(int n) { return int(next() % uint64_t(n)); }
    // The top 53 bits, as many as a double holds exactly, times 2^-53 give a factor from 0 up to
    // but not including 1. For -5000 to 5000 a factor of 0.25 gives -2500.
    double uniform(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) * 0x1.0p-53; }

private:
    uint64_t state_;
};

// The draws in common() and the remainder in tables() use the literal 6, so they must change
// together with the number of names here.
const char* const kLinetypes[] = {"CONTINUOUS", "DASHED", "HIDDEN", "CENTER", "PHANTOM", "DOT"};

std::string layerName(int i) { return "LAYER-" + std::to_string(i); }
std::string blockName(int i) { return "BLOCK_" + std::to_string(i); }

class DrawingWriter {
public:
    DrawingWriter(const MixedDrawing& d, PairWriter& w) : d_(d), w_(w), random_(d.seed) {}

    // The BLOCKS section comes before ENTITIES so that the blocks an INSERT or DIMENSION names are
    // already defined, and its bytes count towards the target size.
    void write()
    {
        header();
        tables();
        blocks();
        entities();
        w_.text(0, "EOF");
    }

private:
    // Writes the groups entities have in common and ends with the subclass marker, so the caller
    // must add its own groups directly afterwards. About one entity in 8 gets a colour of its own
    // and one in 16 a linetype; the others leave the group out and so take the layer's.
    void common(const char* kind, const std::string& layer, const char* subclass)
    {
        w_.text(0, kind);
        w_.hex(5, ++handle_);
        w_.hex(330, 0x1F);
        w_.text(100, "AcDbEntity");
        w_.text(8, layer);
        if (random_.below(8) == 0)
            w_.integer(62, 1 + random_.below(255));
        if (random_.below(16) == 0)
            w_.text(6, kLinetypes[random_.below(6)]);
        w_.text(100, subclass);
    }
    std::string randomLayer() { return layerName(random_.below(d_.layers)); }
    // The same range as $EXTMIN and $EXTMAX in header(). It bounds the base point only: a line,
    // for example, can end up to 50 units outside.
    double coord() { return random_.uniform(-5000, 5000); }

    void header()
    {
        w_.text(0, "SECTION");
        w_.text(2, "HEADER");
        w_.text(9, "$ACADVER");
        w_.text(1, "AC1015");
        w_.text(9, "$DWGCODEPAGE");
        w_.text(3, "ANSI_1252");
        w_.text(9, "$INSBASE");
        w_.point(10, 0, 0);
        w_.text(9, "$EXTMIN");
        w_.point(10, -5000, -5000);
        w_.text(9, "$EXTMAX");
        w_.point(10, 5000, 5000);
        w_.text(0, "ENDSEC");
    }

    void tables()
    {
        w_.text(0, "SECTION");
        w_.text(2, "TABLES");
        w_.text(0, "TABLE");
        w_.text(2, "VIEW");
        w_.hex(5, ++handle_);
        w_.integer(70, 1);
        w_.text(0, "VIEW");
        w_.text(2, "OVERVIEW");
        w_.integer(70, 0);
        w_.number(40, 10000);
        w_.number(10, 0);
        w_.number(20, 0);
        w_.number(41, 10000);
        w_.text(0, "ENDTAB");
        w_.text(0, "TABLE");
        w_.text(2, "LAYER");
        w_.hex(5, ++handle_);
        // One more than d_.layers, because layer "0" is written ahead of the numbered ones.
        w_.integer(70, d_.layers + 1);
        layerEntry("0", 7, "CONTINUOUS");
        // A negative colour marks a layer as switched off, which happens to every ninth one: i = 8
        // gives colour -9 with linetype HIDDEN (8 % 6 = 2), while i = 9 gives colour 10 with
        // CENTER.
        for (int i = 0; i < d_.layers; ++i)
            layerEntry(layerName(i), i % 9 == 8 ? -(1 + i % 255) : 1 + i % 255, kLinetypes[i % 6]);
        w_.text(0, "ENDTAB");
        w_.text(0, "ENDSEC");
    }

    void layerEntry(const std::string& name, int color, const char* ltype)
    {
        w_.text(0, "LAYER");
        w_.hex(5, ++handle_);
        w_.text(100, "AcDbSymbolTableRecord");
        w_.text(100, "AcDbLayerTableRecord");
        w_.text(2, name);
        w_.integer(70, 0);
        w_.integer(62, color);
        w_.text(6, ltype);
    }

    void blocks()
    {
        w_.text(0, "SECTION");
        w_.text(2, "BLOCKS");
        for (int b = 0; b < d_.blocks; ++b) {
            w_.text(0, "BLOCK");
            w_.hex(5, ++handle_);
            w_.text(100, "AcDbEntity");
            w_.text(8, "0");
            w_.text(100, "AcDbBlockBegin");
            w_.text(2, blockName(b));
            w_.integer(70, 0);
            w_.point(10, 0, 0);
            w_.text(3, blockName(b));
            // Contents on layer "0" take the layer of the INSERT that places the block, while the
            // arc below stays on its own layer, so expansion meets both cases.
            for (int i = 0; i < 6; ++i)
                line("0", random_.uniform(-10, 10), random_.uniform(-10, 10));
            circle("0", 0, 0);
            arc(randomLayer(), 0, 0);
            text("0", 0, -12, "TAG");
            lwPolyline("0", 0, 0);
            // Every fourth block places the next one, a reference to a block defined later in the
            // file. The nesting cannot form a cycle, as b + 1 is never a multiple of 4 here and so
            // holds no INSERT itself. The bound keeps the last block from naming one that does not
            // exist: with 5 blocks, block 0 places block 1 and block 4 places none.
            if (b + 1 < d_.blocks && b % 4 == 0)
                insert(randomLayer(), 5, 5, b + 1, false);
            w_.text(0, "ENDBLK");
            w_.hex(5, ++handle_);
            w_.text(100, "AcDbEntity");
            w_.text(8, "0");
            w_.text(100, "AcDbBlockEnd");
        }
        w_.text(0, "ENDSEC");
    }

    void entities()
    {
        w_.text(0, "SECTION");
        w_.text(2, "ENTITIES");
        // The size is checked before each entity, so the file passes the target by at most the
        // last entity and the closing groups. If the blocks already reach the target, the section
        // stays empty.
        while (w_.written() < d_.targetBytes) {
            const double x = coord(), y = coord();
            const std::string layer = randomLayer();
            const int pick = random_.below(100);
            if (pick < 40) line(layer, x, y);
            else if (pick < 55) lwPolyline(layer, x, y);
            else if (pick < 63) circle(layer, x, y);
            else if (pick < 73) arc(layer, x, y);
            else if (pick < 81) text(layer, x, y, "Room " + std::to_string(random_.below(1000)));
            else if (pick < 84) mtext(layer, x, y);
            else if (pick < 90) insert(layer, x, y, random_.below(d_.blocks), random_.below(3) == 0);
            else if (pick < 93) polyline(layer, x, y);
            else if (pick < 95) ellipse(layer, x, y);
            else if (pick < 96) solid(layer, x, y);
            else if (pick < 97) spline(layer, x, y);
            else if (pick < 98) dimension(layer, x, y);
            else if (pick < 99) face(layer, x, y);
            else leader(layer, x, y);
        }
        w_.text(0, "ENDSEC");
    }

    void line(const std::string& layer, double x, double y)
    {
        common("LINE", layer, "AcDbLine");
        w_.point(10, x, y);
        w_.point(11, x + random_.uniform(-50, 50), y + random_.uniform(-50, 50));
    }
    void circle(const std::string& layer, double x, double y)
    {
        common("CIRCLE", layer, "AcDbCircle");
        w_.point(10, x, y);
        w_.number(40, random_.uniform(0.5, 40));
    }
    void arc(const std::string& layer, double x, double y)
    {
        common("ARC", layer, "AcDbCircle");
        w_.point(10, x, y);
        w_.number(40, random_.uniform(0.5, 40));
        w_.text(100, "AcDbArc");
        w_.number(50, random_.uniform(0, 360));
        w_.number(51, random_.uniform(0, 360));
    }
    void text(const std::string& layer, double x, double y, const std::string& value)
    {
        common("TEXT", layer, "AcDbText");
        w_.point(10, x, y);
        w_.number(40, 2.5);
        w_.text(1, value);
        w_.number(50, random_.below(4) == 0 ? 90.0 : 0.0);
        w_.text(100, "AcDbText");
    }
    void mtext(const std::string& layer, double x, double y)
    {
        common("MTEXT", layer, "AcDbMText");
        w_.point(10, x, y);
        w_.number(40, 3.5);
        w_.number(41, 80);
        w_.integer(71, 1);
        // Long MTEXT content is split into pieces of 250 characters in group 3, with the remainder
        // in group 1 last; a reader has to join them in that order. The remainder also carries a
        // font change, a paragraph break and a %%c code.
        w_.text(3, std::string(250, 'x'));
        w_.text(1, "{\\fArial|b0|i0|c0|p34;Note} \\Psecond line %%c50");
    }
    void lwPolyline(const std::string& layer, double x, double y)
    {
        // 4 to 8 vertices. The count is drawn ahead of the groups because group 90 announces it,
        // and the loop must write exactly that many.
        const int n = 4 + random_.below(5);
        common("LWPOLYLINE", layer, "AcDbPolyline");
        w_.integer(90, n);
        w_.integer(70, random_.below(2));
        w_.number(43, 0);
        for (int i = 0; i < n; ++i) {
            w_.number(10, x + random_.uniform(-30, 30));
            w_.number(20, y + random_.uniform(-30, 30));
            // A bulge belongs to the vertex written just before it and bends the segment that
            // starts there; 1 or -1 would be a half circle.
            if (random_.below(4) == 0)
                w_.number(42, random_.uniform(-1, 1));
        }
    }
    void polyline(const std::string& layer, double x, double y)
    {
        common("POLYLINE", layer, "AcDb2dPolyline");
        // Announces that VERTEX entities follow; the SEQEND after the loop closes the list.
        w_.integer(66, 1);
        w_.point(10, 0, 0);
        w_.integer(70, 0);
        const int n = 3 + random_.below(4);
        for (int i = 0; i < n; ++i) {
            common("VERTEX", layer, "AcDbVertex");
            w_.text(100, "AcDb2dVertex");
            w_.point(10, x + random_.uniform(-30, 30), y + random_.uniform(-30, 30));
            if (random_.below(3) == 0)
                w_.number(42, random_.uniform(-1, 1));
        }
        w_.text(0, "SEQEND");
        w_.hex(5, ++handle_);
        w_.text(100, "AcDbEntity");
        w_.text(8, layer);
    }
    void insert(const std::string& layer, double x, double y, int block, bool attribs)
    {
        common("INSERT", layer, "AcDbBlockReference");
        if (attribs)
            w_.integer(66, 1);
        w_.text(2, blockName(block));
        w_.point(10, x, y);
        // One factor for both x and y, so circles and arcs in the block stay circular.
        const double scale = random_.uniform(0.5, 2);
        w_.number(41, scale);
        w_.number(42, scale);
        w_.number(43, 1);
        w_.number(50, random_.uniform(0, 360));
        // Without group 66 no attributes are announced, so neither ATTRIB nor SEQEND may follow.
        if (!attribs)
            return;
        common("ATTRIB", layer, "AcDbText");
        w_.point(10, x, y - 3);
        w_.number(40, 2);
        w_.text(1, "V-" + std::to_string(random_.below(100)));
        w_.text(100, "AcDbAttribute");
        w_.text(2, "TAG");
        w_.integer(70, 0);
        w_.integer(74, 2);
        w_.text(0, "SEQEND");
        w_.hex(5, ++handle_);
        w_.text(100, "AcDbEntity");
        w_.text(8, layer);
    }
    void ellipse(const std::string& layer, double x, double y)
    {
        common("ELLIPSE", layer, "AcDbEllipse");
        w_.point(10, x, y);
        // The end of the major axis is relative to the centre, so this is a horizontal half axis
        // of 5 to 40; the parameters 0 to 2 pi below make the ellipse a full one.
        w_.point(11, random_.uniform(5, 40), 0);
        w_.number(40, random_.uniform(0.2, 1));
        w_.number(41, 0);
        w_.number(42, 6.283185307179586);
    }
    void solid(const std::string& layer, double x, double y)
    {
        common("SOLID", layer, "AcDbTrace");
        w_.point(10, x, y);
        w_.point(11, x + 5, y);
        // A SOLID lists its third and fourth corners crosswise, unlike the 3DFACE in face(), which
        // goes round the outline. Swapping these two would turn the square into a bow tie.
        w_.point(12, x, y + 5);
        w_.point(13, x + 5, y + 5);
    }
    void spline(const std::string& layer, double x, double y)
    {
        common("SPLINE", layer, "AcDbSpline");
        w_.integer(70, 8);
        w_.integer(71, 3);
        // Knots = control points + degree + 1, here 4 + 3 + 1 = 8. Four zeros and four ones make
        // the curve start and end at its outer control points.
        w_.integer(72, 8);
        w_.integer(73, 4);
        w_.integer(74, 0);
        for (int k = 0; k < 8; ++k)
            w_.number(40, k < 4 ? 0.0 : 1.0);
        for (int i = 0; i < 4; ++i)
            w_.point(10, x + i * 10, y + random_.uniform(-10, 10));
    }
    void dimension(const std::string& layer, double x, double y)
    {
        common("DIMENSION", layer, "AcDbDimension");
        // Names one of the blocks from blocks() as the dimension's picture, so the reference can
        // be resolved.
        w_.text(2, blockName(random_.below(d_.blocks)));
        w_.point(10, x, y + 10);
        w_.point(11, x + 25, y + 12);
        w_.integer(70, 32);
        w_.text(100, "AcDbAlignedDimension");
        w_.point(13, x, y);
        w_.point(14, x + 50, y);
    }
    void face(const std::string& layer, double x, double y)
    {
        common("3DFACE", layer, "AcDbFace");
        w_.point(10, x, y);
        w_.point(11, x + 10, y);
        w_.point(12, x + 10, y + 10);
        w_.point(13, x, y + 10);
    }
    void leader(const std::string& layer, double x, double y)
    {
        common("LEADER", layer, "AcDbLeader");
        w_.text(3, "STANDARD");
        w_.integer(71, 1);
        // The vertex count, which must match the loop below.
        w_.integer(76, 3);
        for (int i = 0; i < 3; ++i)
            w_.point(10, x + i * 8, y + i * 4);
    }

    // Held by reference, as is the writer: both must outlive this object, which writeMixedDxf()
    // uses only within one statement.
    const MixedDrawing& d_;
    PairWriter& w_;
    Random random_;
    // Raised before each use, so the first handle written is 0x101. Running on through the
    // sections keeps handles distinct from each other and from the owner 0x1F in common().
    unsigned long long handle_ = 0x100;
};

} // namespace

// Returns the bytes written, or -1 on failure. QSaveFile puts the file at path only on commit(),
// so a failed run leaves no partial drawing there for mixedDxfFile() to find.
long long writeMixedDxf(const MixedDrawing& drawing, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    PairWriter writer(file, drawing.crlf);
    DrawingWriter(drawing, writer).write();
    if (!writer.finish() || !file.commit())
        return -1;
    return writer.written();
}

QString mixedDxfFile(const MixedDrawing& drawing, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return {};
    // The name carries each value that shapes the drawing, and a new field of that kind has to be
    // added to it. An existing file is returned unread, so after a change to what DrawingWriter
    // puts out the old files must be deleted.
    const QString path = QStringLiteral("%1/mixed_%2_l%3_b%4_s%5%6.dxf")
                             .arg(folder)
                             .arg(drawing.targetBytes)
                             .arg(drawing.layers)
                             .arg(drawing.blocks)
                             .arg(drawing.seed)
                             .arg(drawing.crlf ? "_crlf" : "");
    if (QFileInfo(path).isFile())
        return path;
    return writeMixedDxf(drawing, path) >= 0 ? path : QString();
}

QString benchDrawing(long long megabytes)
{
    MixedDrawing drawing;
    // Binary megabytes: 10 becomes 10485760 bytes. The other fields keep their defaults, and the
    // result is an empty path if the file cannot be made.
    drawing.targetBytes = megabytes << 20;
    return mixedDxfFile(drawing, QDir::tempPath() + QStringLiteral("/tessaline-bench"));
}

} // namespace benchgen
