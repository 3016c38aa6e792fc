// tessaline-tool render INPUT OUTPUT.png [-s|--size WxH|N] [--color-mode 0|1|2]
// [--layer NAME]: the whole drawing fitted as the viewer's first picture
// shows it, black background, then one JSON line with the number of records
// drawn and the seconds of loading, preparing and drawing. A DWG is
// converted to DXF first (the registered converter, else the bundled one),
// into a private temporary folder, as the thumbnail command converts one.
#include "command.h"
#include "earlyload.h"
#include "keptstore.h"
#include "imagefile.h"
#include "toolreports.h"
#include "options.h"

#include "library/dxfimage.h"
#include "dxf/store.h"
#include "library/converterfront.h"
#include "platform/canvas.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;
// Bounds each side in parseSize. At four bytes a pixel, the largest picture, 16384 x 16384, takes
// 1 GiB.
constexpr int kLargestSide = 16384;

// The defaults stand for options that are not given; input and output are set only once
// parseOptions gets past its usage check.
struct RenderOptions {
    QString input;
    QString output;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    int colorMode = 0;
    QString layer;
};

// The picture size of "WIDTHxHEIGHT" or "SIDE"; an empty text when fine.
QString parseSize(const QString& value, RenderOptions& options)
{
    // Five digits at most keep toInt far from overflow, so the range check below sees the number
    // as typed. The x must be lower case.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})(?:x(\\d{1,5}))?$"));
    const auto match = pattern.match(value);
    if (!match.hasMatch())
        return QStringLiteral("--size must be WIDTHxHEIGHT or one number");
    options.width = match.captured(1).toInt();
    // "800x600" fills both groups; "512" leaves the second uncaptured and gives 512 x 512.
    options.height = match.hasCaptured(2) ? match.captured(2).toInt() : options.width;
    // The pattern lets 0 and numbers up to 99999 through, so "0x600" is refused here.
    if (options.width < 1 || options.height < 1 || options.width > kLargestSide
        || options.height > kLargestSide)
        return QStringLiteral("--size: each side from 1 to %1").arg(kLargestSide);
    return {};
}

// Reads the arguments; an empty text when they are fine, else what is wrong.
QString parseOptions(QStringList args, RenderOptions& options)
{
    QString problem;
    // args is this function's own copy, so taking the size out leaves the caller's list whole, and
    // the loop below never meets a valid size option.
    if (const std::optional<QString> size = takeSizeOption(args, problem))
        problem = parseSize(*size, options);
    if (!problem.isEmpty())
        return problem;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--color-mode") || arg == QLatin1String("--layer")) {
            if (i + 1 >= args.size())
                return QStringLiteral("%1 needs a value").arg(arg);
            // Stepping i past the value keeps it from being read as an argument itself, so a layer
            // name may begin with "--".
            const QString value = args[++i];
            if (arg == QLatin1String("--color-mode")) {
                bool ok = false;
                options.colorMode = value.toInt(&ok);
                // toInt gives 0 on failure, which is a valid mode, so ok has to be tested too.
                if (!ok || options.colorMode < 0 || options.colorMode > 2)
                    return QStringLiteral("--color-mode must be 0, 1 or 2");
            } else {
                options.layer = value;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            // The "--layer=NAME" form ends here as well: only the size option may be joined to its
            // value.
            return QStringLiteral("unknown option %1").arg(arg);
        } else {
            positional.append(arg);
        }
    }
    if (positional.size() != 2)
        return QStringLiteral("usage: render INPUT OUTPUT.png [-s|--size WxH|N] "
                              "[--color-mode 0|1|2] [--layer NAME]");
    options.input = positional[0];
    options.output = positional[1];
    if (!hasImageExtension(options.output, {QStringLiteral(".png")}))
        return QStringLiteral("%1: the output must end in .png").arg(options.output);
    return {};
}

// Goes by the name alone, in any letter case. startRender and runRender both ask it, so they agree
// on which inputs are converted first.
bool isDwg(const QString& input) { return input.endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive); }

// A drawing that needs no conversion starts loading before the application
// exists.
void startRender(const QStringList& args)
{
    // A problem is passed over silently here, because runRender parses the same arguments again
    // and prints it.
    RenderOptions options;
    if (parseOptions(args, options).isEmpty() && !isDwg(options.input)
        && QFileInfo(options.input).isFile())
        startKeptLoad(options.input);
}

int runRender(const QStringList& args)
{
    RenderOptions options;
    const QString problem = parseOptions(args, options);
    if (!problem.isEmpty())
        return toolError(problem);

    // The path that gets loaded, which becomes the converted DXF for a DWG; messages keep naming
    // options.input, the file the user gave.
    QString drawing = options.input;
    // Deletes its folder when it goes out of scope, so it is declared at function level to outlast
    // the loading of the converted file.
    QTemporaryDir converted;
    platform::CollectingReportSink reports;
    if (isDwg(drawing)) {
        library::ConverterResult result;
        if (converted.isValid()) {
            result = library::Converter::convertAndWait(options.input, converted.path());
            drawing = result.dxf;
        }
        // Without a temporary folder no conversion is tried, and result stays as constructed; both
        // failures end with exit code 2.
        if (!converted.isValid() || drawing.isEmpty()) {
            const QString reason = result.reason();
            return reportedFailure(options.input, reports,
                                   reason.isEmpty() ? QStringLiteral("not converted to DXF")
                                                    : QStringLiteral("not converted to DXF: ") + reason,
                                   2);
        }
    }

    dxf::DxfStore& store = keptStore();
    library::DxfRenderTimes times;
    platform::defaultFontFace(); // looked up while the drawing loads
    // Passes on the load and prepare times; the draw time is filled in below.
    if (!loadKeptDrawing(drawing, reports, &times))
        return reportedFailure(options.input, reports,
                               QStringLiteral("not a DXF drawing that can be read"), 2);

    // The constructor leaves the pixels unset and nothing here clears them: the background is up
    // to drawWholeDrawing.
    QImage picture(options.width, options.height, QImage::Format_RGB32);
    QElapsedTimer timer;
    timer.start();
    const int drawn = library::drawWholeDrawing(store, picture, options.colorMode, options.layer);
    // Nanoseconds to seconds: 250000000 becomes 0.25, printed as 0.250000. Writing the PNG is not
    // counted.
    times.drawSeconds = double(timer.nsecsElapsed()) / 1e9;

    QString error;
    if (!writeImageFile(picture, options.output, &error))
        return toolError(QStringLiteral("%1: %2").arg(options.output, error));
    // Printed only after the picture is written, so a failed write leaves no JSON line. Each arg
    // fills the lowest marker left, so their order must follow the text.
    QTextStream(stdout) << QStringLiteral(
                               "{\"drawn\": %1, \"load_seconds\": %2, \"prepare_seconds\": %3, "
                               "\"draw_seconds\": %4}\n")
                               .arg(drawn)
                               .arg(times.loadSeconds, 0, 'f', 6)
                               .arg(times.prepareSeconds, 0, 'f', 6)
                               .arg(times.drawSeconds, 0, 'f', 6);
    return 0;
}

// The usage text is also spelled out in parseOptions; a new option belongs in both.
const ToolCommand render{"render",
                         "render INPUT OUTPUT.png [-s|--size WxH|N] [--color-mode 0|1|2] [--layer NAME]",
                         runRender, startRender};

} // namespace
