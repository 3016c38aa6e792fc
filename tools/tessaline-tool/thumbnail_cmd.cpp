// tessaline-tool thumbnail [-s|--size SIZE] INPUT OUTPUT.png: the picture a grid slot
// of SIZE x SIZE shows for a drawing (cropping on). A DXF drawing is rendered
// as a thumbnail bitmap of SIZE x round(SIZE x 220 / 256) first. The argument
// order is the one desktop thumbnailers are called with. A DWG without a
// picture of its own or beside it is converted to DXF (the registered
// converter, else the bundled one) and rendered so, unless --no-convert.
#include "command.h"
#include "earlyload.h"
#include "keptstore.h"
#include "imagefile.h"
#include "toolreports.h"
#include "options.h"

#include "library/converterfront.h"
#include "library/dxfimage.h"
#include "library/thumbfit.h"
#include "platform/canvas.h"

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
    platform::defaultFontFace(); // looked up while the drawing loads
    if (!loadKeptDrawing(input, reports) || !library::drawDxfImage(keptStore(), bitmap))
        return false;
    library::clearSlot(slot, qRgb(0, 0, 0));
    library::fitPictureIntoSlot(bitmap.convertToFormat(QImage::Format_RGB32), slot, true);
    return true;
}

// The slot picture of a DWG: its preview or the picture beside it; without
// one, when convert is on, the drawing converted into a private temporary
// folder and rendered from there. Why the converter gave no DXF goes to why.
bool fillSlotFromDwg(const QString& input, QImage& slot, bool convert, platform::ReportSink& reports,
                     QString& why)
{
    if (library::fillSlotPicture(input, slot, true) != library::SlotPicture::None)
        return true;
    if (!convert || !input.endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive))
        return false;
    const QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const library::ConverterResult result = library::Converter::convertAndWait(input, folder.path());
    const QString dxf = result.dxf;
    if (dxf.isEmpty() && !result.reason().isEmpty())
        why = QStringLiteral("no picture: ") + result.reason();
    return !dxf.isEmpty() && fillSlotFromDxf(dxf, slot, reports);
}

struct ThumbnailJob {
    QString input;
    QString output;
    int size = kDefaultSize;
    bool convert = true;

    bool isDxf() const { return input.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive); }
};

// Reads the arguments and checks the files they name; an empty text when
// the job can be done, else what is wrong.
QString parseJob(QStringList args, ThumbnailJob& job)
{
    job.convert = args.removeAll(QStringLiteral("--no-convert")) == 0;
    QString problem;
    const std::optional<QString> sizeText = takeSizeOption(args, problem);
    if (!problem.isEmpty())
        return problem;
    if (sizeText) {
        bool ok = false;
        job.size = sizeText->toInt(&ok);
        if (!ok || job.size < 1 || job.size > kMaxSize)
            return QStringLiteral("SIZE must be a number from 1 to %1").arg(kMaxSize);
    }
    if (args.size() != 2)
        return QStringLiteral("usage: thumbnail [-s|--size SIZE] [--no-convert] INPUT OUTPUT.png");
    job.input = args[0];
    job.output = args[1];
    if (!hasImageExtension(job.output, {QStringLiteral(".png")}))
        return QStringLiteral("%1: the output must end in .png").arg(job.output);
    if (!QFileInfo(job.input).isFile())
        return QStringLiteral("%1: no such file").arg(job.input);
    return {};
}

// A DXF drawing starts loading before the application exists.
void startThumbnail(const QStringList& args)
{
    ThumbnailJob job;
    if (parseJob(args, job).isEmpty() && job.isDxf())
        startKeptLoad(job.input);
}

int runThumbnail(const QStringList& args)
{
    ThumbnailJob job;
    if (const QString problem = parseJob(args, job); !problem.isEmpty())
        return toolError(problem);
    QImage slot(job.size, job.size, QImage::Format_RGB32);
    platform::CollectingReportSink reports;
    QString why = QStringLiteral("no picture");
    if (job.isDxf() ? !fillSlotFromDxf(job.input, slot, reports)
                    : !fillSlotFromDwg(job.input, slot, job.convert, reports, why))
        return reportedFailure(job.input, reports, why, 1);
    QString error;
    if (!writeImageFile(slot, job.output, &error))
        return toolError(QStringLiteral("%1: %2").arg(job.output, error));
    return 0;
}

const ToolCommand thumbnail{"thumbnail", "thumbnail [-s|--size SIZE] [--no-convert] INPUT OUTPUT.png",
                            runThumbnail, startThumbnail};

} // namespace
