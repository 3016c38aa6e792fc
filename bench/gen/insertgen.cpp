#include "gen/insertgen.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace benchgen {

namespace {

class DxfWriter {
public:
    void pair(int code, const QByteArray& value)
    {
        out_ += QByteArray::number(code);
        out_ += "\r\n";
        out_ += value;
        out_ += "\r\n";
    }
    void pair(int code, double value) { pair(code, QByteArray::number(value, 'g', 12)); }
    void pair(int code, int value) { pair(code, QByteArray::number(value)); }
    void point(int code, double x, double y)
    {
        pair(code, x);
        pair(code + 10, y);
        pair(code + 20, 0.0);
    }
    QByteArray take() { return std::move(out_); }

private:
    QByteArray out_;
};

QByteArray blockName(int k) { return "BLK" + QByteArray::number(k); }

void writeBlock(DxfWriter& w, const InsertDrawing& d, int k)
{
    w.pair(0, "BLOCK");
    w.pair(8, "0");
    w.pair(2, blockName(k));
    w.pair(70, 0);
    w.point(10, 0, 0);
    for (int i = 0; i < d.linesPerBlock; ++i) {
        w.pair(0, "LINE");
        w.pair(8, i % 2 ? "0" : "PARTS");
        w.point(10, i, k % 7);
        w.point(11, i + 1.5, k % 7 + 1);
    }
    w.pair(0, "CIRCLE");
    w.pair(8, "0");
    w.point(10, 1, 1);
    w.pair(40, 0.5 + k % 3);
    w.pair(0, "ARC");
    w.pair(8, "PARTS");
    w.point(10, 2, 2);
    w.pair(40, 1.0);
    w.pair(50, 10.0);
    w.pair(51, 200.0);
    w.pair(0, "TEXT");
    w.pair(8, "TEXT");
    w.point(10, 0, -1);
    w.pair(40, 0.25);
    w.pair(1, "P" + QByteArray::number(k));
    w.pair(0, "LWPOLYLINE");
    w.pair(8, "0");
    w.pair(90, 3);
    w.pair(70, 1);
    w.pair(10, 0.0);
    w.pair(20, 0.0);
    w.pair(42, 0.5);
    w.pair(10, 2.0);
    w.pair(20, 0.0);
    w.pair(10, 2.0);
    w.pair(20, 2.0);
    if (d.nested) {
        w.pair(0, "INSERT");
        w.pair(8, "0");
        w.pair(2, blockName((k + 1) % d.blocks));
        w.point(10, 5, 5);
        w.pair(50, 45.0);
    }
    w.pair(0, "ENDBLK");
    w.pair(8, "0");
}

} // namespace

QByteArray insertDrawingDxf(const InsertDrawing& d)
{
    DxfWriter w;
    w.pair(0, "SECTION");
    w.pair(2, "HEADER");
    w.pair(9, "$ACADVER");
    w.pair(1, "AC1015");
    w.pair(0, "ENDSEC");
    w.pair(0, "SECTION");
    w.pair(2, "TABLES");
    w.pair(0, "TABLE");
    w.pair(2, "LAYER");
    for (const char* layer : {"0", "PARTS", "TEXT", "INS"}) {
        w.pair(0, "LAYER");
        w.pair(2, layer);
        w.pair(70, 0);
        w.pair(62, 3);
        w.pair(6, "CONTINUOUS");
    }
    w.pair(0, "ENDTAB");
    w.pair(0, "ENDSEC");
    w.pair(0, "SECTION");
    w.pair(2, "BLOCKS");
    for (int k = 0; k < d.blocks; ++k)
        writeBlock(w, d, k);
    w.pair(0, "ENDSEC");
    w.pair(0, "SECTION");
    w.pair(2, "ENTITIES");
    for (int i = 0; i < d.inserts; ++i) {
        w.pair(0, "INSERT");
        w.pair(8, "INS");
        w.pair(2, blockName(d.blocks > 0 ? i % d.blocks : 0));
        w.point(10, (i % 400) * 10.0, (i / 400) * 10.0);
        w.pair(41, 1 + (i % 3) * 0.5);
        w.pair(42, 1 + (i % 3) * 0.5);
        w.pair(50, (i % 8) * 45.0);
    }
    w.pair(0, "ENDSEC");
    w.pair(0, "EOF");
    return w.take();
}

QString writeInsertDrawing(const InsertDrawing& d, const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("inserts-%1x%2-%3%4.dxf")
                                                   .arg(d.inserts)
                                                   .arg(d.blocks)
                                                   .arg(d.linesPerBlock)
                                                   .arg(d.nested ? "n" : ""));
    if (QFile::exists(path))
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(insertDrawingDxf(d));
    return file.commit() ? path : QString();
}

long long expectedDrawables(const InsertDrawing& d)
{
    // per block: its lines, three polyline segments (two lines, one arc),
    // a circle, an arc and a text
    const long long perBlock = d.linesPerBlock + 3 + 3;
    const long long levels = d.nested ? 2 : 1;
    return static_cast<long long>(d.inserts) * perBlock * levels;
}

} // namespace benchgen
