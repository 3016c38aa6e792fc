/*
 * Generates a DXF drawing made mostly of INSERTs and predicts how many drawables it expands to.
 * writeInsertDrawing derives a path from the options and, when nothing is there yet, streams the
 * text through a PairWriter into a QSaveFile: header, layer table, block definitions, then the
 * INSERTs. Definitions and references meet only through blockName, so both must keep using it.
 * expectedDrawables is a formula over the same options, so a change to what writeBlock emits has
 * to be carried into it.
 */
#include "gen/insertgen.h"
#include "gen/pairwriter.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <string>

namespace benchgen {

namespace {

std::string blockName(int k) { return "BLK" + std::to_string(k); }

void writeBlock(PairWriter& w, const InsertDrawing& d, int k)
{
    w.text(0, "BLOCK");
    w.text(8, "0");
    w.text(2, blockName(k));
    w.integer(70, 0);
    w.point(10, 0, 0);
    for (int i = 0; i < d.linesPerBlock; ++i) {
        w.text(0, "LINE");
        w.text(8, i % 2 ? "0" : "PARTS");
        w.point(10, i, k % 7);
        w.point(11, i + 1.5, k % 7 + 1);
    }
    w.text(0, "CIRCLE");
    w.text(8, "0");
    w.point(10, 1, 1);
    w.number(40, 0.5 + k % 3);
    w.text(0, "ARC");
    w.text(8, "PARTS");
    w.point(10, 2, 2);
    w.number(40, 1.0);
    w.number(50, 10.0);
    w.number(51, 200.0);
    w.text(0, "TEXT");
    w.text(8, "TEXT");
    w.point(10, 0, -1);
    w.number(40, 0.25);
    std::string label = "P";
    label += std::to_string(k);
    w.text(1, label);
    w.text(0, "LWPOLYLINE");
    w.text(8, "0");
    w.integer(90, 3);
    w.integer(70, 1);
    // A repeated code 10 starts the next vertex, and code 42 belongs to the vertex before it. With
    // the closed flag set, the three vertices give three segments, the first one curved by its
    // bulge.
    w.number(10, 0.0);
    w.number(20, 0.0);
    w.number(42, 0.5);
    w.number(10, 2.0);
    w.number(20, 0.0);
    w.number(10, 2.0);
    w.number(20, 2.0);
    if (d.nested) {
        w.text(0, "INSERT");
        w.text(8, "0");
        // The remainder closes the ring: with 1000 blocks, BLK999 inserts BLK0. References are
        // therefore cyclic when nested, and a single block inserts itself.
        w.text(2, blockName((k + 1) % d.blocks));
        w.point(10, 5, 5);
        w.number(50, 45.0);
    }
    w.text(0, "ENDBLK");
    w.text(8, "0");
}

void writeInsertDxf(const InsertDrawing& d, PairWriter& w)
{
    w.text(0, "SECTION");
    w.text(2, "HEADER");
    w.text(9, "$ACADVER");
    w.text(1, "AC1015");
    w.text(0, "ENDSEC");
    w.text(0, "SECTION");
    w.text(2, "TABLES");
    w.text(0, "TABLE");
    w.text(2, "LAYER");
    for (const char* layer : {"0", "PARTS", "TEXT", "INS"}) {
        w.text(0, "LAYER");
        w.text(2, layer);
        w.integer(70, 0);
        w.integer(62, 3);
        w.text(6, "CONTINUOUS");
    }
    w.text(0, "ENDTAB");
    w.text(0, "ENDSEC");
    w.text(0, "SECTION");
    w.text(2, "BLOCKS");
    for (int k = 0; k < d.blocks; ++k)
        writeBlock(w, d, k);
    w.text(0, "ENDSEC");
    w.text(0, "SECTION");
    w.text(2, "ENTITIES");
    for (int i = 0; i < d.inserts; ++i) {
        w.text(0, "INSERT");
        w.text(8, "INS");
        w.text(2, blockName(d.blocks > 0 ? i % d.blocks : 0));
        // Rows of 400, ten units apart: insert 805 lands at (50, 20), scaled 1.5 and turned 225
        // degrees.
        w.point(10, (i % 400) * 10.0, (i / 400) * 10.0);
        w.number(41, 1 + (i % 3) * 0.5);
        w.number(42, 1 + (i % 3) * 0.5);
        w.number(50, (i % 8) * 45.0);
    }
    w.text(0, "ENDSEC");
    w.text(0, "EOF");
}

} // namespace

QString writeInsertDrawing(const InsertDrawing& d, const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("inserts-%1x%2-%3%4.dxf")
                                                   .arg(d.inserts)
                                                   .arg(d.blocks)
                                                   .arg(d.linesPerBlock)
                                                   .arg(d.nested ? "n" : ""));
    // An existing file is taken by name alone, so files written before a change to the writer have
    // to be deleted by hand.
    if (QFile::exists(path))
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    PairWriter w(file, true);
    writeInsertDxf(d, w);
    // finish() has to run first because it hands over the last buffered piece; without commit()
    // the target path stays untouched.
    return w.finish() && file.commit() ? path : QString();
}

long long expectedDrawables(const InsertDrawing& d)
{
    // per block: its lines, three polyline segments (two lines, one arc),
    // a circle, an arc and a text
    const long long perBlock = d.linesPerBlock + 3 + 3;
    // The defaults give 100000 x 10 x 1 = 1000000; nesting doubles that.
    const long long levels = d.nested ? 2 : 1;
    return static_cast<long long>(d.inserts) * perBlock * levels;
}

} // namespace benchgen
