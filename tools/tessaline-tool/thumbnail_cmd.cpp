// tessaline-tool thumbnail [-s|--size SIZE] INPUT OUTPUT.png: the picture a grid slot
// of SIZE x SIZE shows for a drawing (cropping on). A DXF drawing is rendered
// as a thumbnail bitmap of SIZE x round(SIZE x 220 / 256) first. The argument
// order is the one desktop thumbnailers are called with. A DWG without a
// picture of its own or beside it is converted to DXF (the registered
// converter, else the bundled one) and rendered so, unless --no-convert.
#include "command.h"
#include "keptstore.h"
#include "imagefile.h"
#include "toolreports.h"
#include "options.h"

#include "library/converterjob.h"
#include "library/dxfimage.h"
#include "library/thumbfit.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

namespace {

constexpr int kDefaultSize = 128;
constexpr int kMaxSize = 4096;

// The slot picture of a DXF drawing: its thumbnail bitmap fitted into slot.
// The reader's reports go to reports.
bool fillSlotFromDxf(const QString& input, QImage& slot, platform::ReportSink& reports)
{
    const int height = std::max(1, int(std::nearbyint(slot.width() * 220.0 / 256.0)));
    QImage bitmap(slot.width(), height, QImage::Format_Indexed8);
    dxf::DxfStore& store = keptStore();
    if (!app::makeDxfImage(store, input, bitmap, &reports))
        return false;
    app::clearSlot(slot, qRgb(0, 0, 0));
    app::fitPictureIntoSlot(bitmap.convertToFormat(QImage::Format_RGB32), slot, true);
    return true;
}

// The slot picture of a DWG: its preview or the picture beside it; without
// one, when convert is on, the drawing converted into a private temporary
// folder and rendered from there. Why the converter gave no DXF goes to why.
bool fillSlotFromDwg(const QString& input, QImage& slot, bool convert, platform::ReportSink& reports,
                     QString& why)
{
    if (app::fillSlotPicture(input, slot, true) != app::SlotPicture::None)
        return true;
    if (!convert || !input.endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive))
        return false;
    const QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    library::ConverterResult result;
    const QString dxf =
        library::convertWithoutWindow(input, folder.path(), library::kConversionTimeLimitMs, &result);
    if (dxf.isEmpty() && !result.reason().isEmpty())
        why = QStringLiteral("no picture: ") + result.reason();
    return !dxf.isEmpty() && fillSlotFromDxf(dxf, slot, reports);
}

int runThumbnail(QStringList args)
{
    const bool convert = args.removeAll(QStringLiteral("--no-convert")) == 0;
    const QString usage =
        QStringLiteral("usage: thumbnail [-s|--size SIZE] [--no-convert] INPUT OUTPUT.png");
    int size = kDefaultSize;
    QString problem;
    const std::optional<QString> sizeText = takeSizeOption(args, problem);
    if (!problem.isEmpty())
        return toolError(problem);
    if (sizeText) {
        bool ok = false;
        size = sizeText->toInt(&ok);
        if (!ok || size < 1 || size > kMaxSize)
            return toolError(QStringLiteral("SIZE must be a number from 1 to %1").arg(kMaxSize));
    }
    if (args.size() != 2)
        return toolError(usage);
    const QString& input = args[0];
    const QString& output = args[1];
    if (!hasImageExtension(output, {QStringLiteral(".png")}))
        return toolError(QStringLiteral("%1: the output must end in .png").arg(output));
    if (!QFileInfo(input).isFile())
        return toolError(QStringLiteral("%1: no such file").arg(input));
    QImage slot(size, size, QImage::Format_RGB32);
    const bool dxf = input.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive);
    platform::CollectingReportSink reports;
    QString why = QStringLiteral("no picture");
    if (dxf ? !fillSlotFromDxf(input, slot, reports)
            : !fillSlotFromDwg(input, slot, convert, reports, why))
        return reportedFailure(input, reports, why, 1);
    QString error;
    if (!writeImageFile(slot, output, &error))
        return toolError(QStringLiteral("%1: %2").arg(output, error));
    return 0;
}

const ToolCommand thumbnail{"thumbnail", "thumbnail [-s|--size SIZE] [--no-convert] INPUT OUTPUT.png",
                            runThumbnail};

} // namespace
