/*
 * Runs a drawing through libdxfrw's DXF or DWG reader and throws the contents away, so that only
 * success or failure is left. The file's suffix picks the reader, which lives for that one call
 * and reports what it finds to an interface whose methods are empty. The result is a text for the
 * user, which the insertion code puts before the file name, or an empty string when the read went
 * through.
 */
#include "readcheck.h"

#include "libdwgr.h"
#include "libdxfrw.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Reads everything and keeps nothing: only whether the reader gets through.
class DiscardingReader : public DRW_Interface {
public:
    // DRW_Interface declares these methods pure virtual: each needs a body here, even an empty
    // one, or the class could not be instantiated.
    void addHeader(const DRW_Header*) override {}
    void addLType(const DRW_LType&) override {}
    void addLayer(const DRW_Layer&) override {}
    void addDimStyle(const DRW_Dimstyle&) override {}
    void addVport(const DRW_Vport&) override {}
    void addTextStyle(const DRW_Textstyle&) override {}
    void addAppId(const DRW_AppId&) override {}
    void addBlock(const DRW_Block&) override {}
    void setBlock(const int) override {}
    void endBlock() override {}
    void addPoint(const DRW_Point&) override {}
    void addLine(const DRW_Line&) override {}
    void addRay(const DRW_Ray&) override {}
    void addXline(const DRW_Xline&) override {}
    void addArc(const DRW_Arc&) override {}
    void addCircle(const DRW_Circle&) override {}
    void addEllipse(const DRW_Ellipse&) override {}
    void addLWPolyline(const DRW_LWPolyline&) override {}
    void addPolyline(const DRW_Polyline&) override {}
    void addSpline(const DRW_Spline*) override {}
    void addKnot(const DRW_Entity&) override {}
    void addInsert(const DRW_Insert&) override {}
    void addTrace(const DRW_Trace&) override {}
    void add3dFace(const DRW_3Dface&) override {}
    void addSolid(const DRW_Solid&) override {}
    void addMText(const DRW_MText&) override {}
    void addText(const DRW_Text&) override {}
    void addDimAlign(const DRW_DimAligned*) override {}
    void addDimLinear(const DRW_DimLinear*) override {}
    void addDimRadial(const DRW_DimRadial*) override {}
    void addDimDiametric(const DRW_DimDiametric*) override {}
    void addDimAngular(const DRW_DimAngular*) override {}
    void addDimAngular3P(const DRW_DimAngular3p*) override {}
    void addDimOrdinate(const DRW_DimOrdinate*) override {}
    void addLeader(const DRW_Leader*) override {}
    void addHatch(const DRW_Hatch*) override {}
    void addViewport(const DRW_Viewport&) override {}
    void addImage(const DRW_Image*) override {}
    void linkImage(const DRW_ImageDef*) override {}
    void addComment(const char*) override {}
    void addPlotSettings(const DRW_PlotSettings*) override {}
    // The write callbacks serve saving a drawing; readCheck only reads, so they have nothing to
    // supply.
    void writeHeader(DRW_Header&) override {}
    void writeBlocks() override {}
    void writeBlockRecords() override {}
    void writeEntities() override {}
    void writeLTypes() override {}
    void writeLayers() override {}
    void writeTextstyles() override {}
    void writeVports() override {}
    void writeDimstyles() override {}
    void writeObjects() override {}
    void writeAppId() override {}
};

}  // namespace

QString readCheck(const QString& file)
{
    // Only the last suffix counts, in either case: PLAN.v2.DXF gives dxf. The contents do not
    // choose the reader, so a DXF drawing named .dwg goes to the DWG reader.
    const QString suffix = QFileInfo(file).suffix().toLower();
    // A named local, so that the pointer given to the reader stays valid for the whole read.
    const QByteArray name = QFile::encodeName(file);
    DiscardingReader discard;
    if (suffix == QLatin1String("dxf")) {
        dxfRW reader(name.constData());
        if (!reader.read(&discard, true))
            return QStringLiteral("LibreCAD cannot read this DXF file");
    } else if (suffix == QLatin1String("dwg")) {
        dwgR reader(name.constData());
        if (!reader.read(&discard, true))
            return QStringLiteral("LibreCAD cannot read this DWG file");
    } else {
        // A name without a suffix ends here too; the file is not opened.
        return QStringLiteral("LibreCAD inserts DWG and DXF drawings only");
    }
    return {};
}
