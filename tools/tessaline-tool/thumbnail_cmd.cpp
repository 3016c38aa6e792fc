// tessaline-tool thumbnail [-s SIZE] INPUT OUTPUT.png: the picture a grid slot
// of SIZE x SIZE shows for a drawing (cropping on). A DXF drawing is rendered
// as a thumbnail bitmap of SIZE x round(SIZE x 220 / 256) first. The argument
// order is the one desktop thumbnailers are called with.
#include "command.h"
#include "imagefile.h"
#include "toolreports.h"

#include "app/dxfimage.h"
#include "app/thumbfit.h"

#include <QFileInfo>
#include <QImage>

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
    dxf::DxfStore store;
    if (!app::makeDxfImage(store, input, bitmap, &reports))
        return false;
    app::clearSlot(slot, qRgb(0, 0, 0));
    app::fitPictureIntoSlot(bitmap.convertToFormat(QImage::Format_RGB32), slot, true);
    return true;
}

int runThumbnail(QStringList args)
{
    const QString usage = QStringLiteral("usage: thumbnail [-s SIZE] INPUT OUTPUT.png");
    int size = kDefaultSize;
    if (!args.isEmpty() && args.first() == QLatin1String("-s")) {
        bool ok = false;
        size = args.value(1).toInt(&ok);
        if (!ok || size < 1 || size > kMaxSize)
            return toolError(QStringLiteral("SIZE must be a number from 1 to %1").arg(kMaxSize));
        args = args.mid(2);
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
    if (dxf ? !fillSlotFromDxf(input, slot, reports)
            : app::fillSlotPicture(input, slot, true) == app::SlotPicture::None)
        return reportedFailure(input, reports, QStringLiteral("no picture"), 1);
    QString error;
    if (!writeImageFile(slot, output, &error))
        return toolError(QStringLiteral("%1: %2").arg(output, error));
    return 0;
}

const ToolCommand thumbnail{"thumbnail", "thumbnail [-s SIZE] INPUT OUTPUT.png", runThumbnail};

} // namespace
