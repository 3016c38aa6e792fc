// tessaline-tool info [--texts] INPUT.dxf: probes and reads a DXF file as the
// program loads a drawing, then prints one JSON object: the probes' findings,
// the reader's result, the count of every array of the drawing store as read
// and as prepared, the extents, the layers, the seconds taken and, with
// --texts, every text read.
#include "command.h"
#include "keptstore.h"
#include "toolreports.h"

#include "dxf/loading.h"
#include "dxf/probes.h"
#include "dxf/store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <new>

namespace {

struct InfoOptions {
    bool texts = false;
    QString input;
};

bool parseOptions(const QStringList& args, InfoOptions& options)
{
    for (const QString& arg : args) {
        if (arg == QLatin1String("--texts"))
            options.texts = true;
        else if (arg.startsWith(QLatin1String("--")) || !options.input.isEmpty())
            return false;
        else
            options.input = arg;
    }
    return !options.input.isEmpty();
}

// The number of records of every array of the store, keyed by its name.
QJsonObject arrayCounts(dxf::DxfStore& s)
{
    QJsonObject counts;
    s.forEachArray([&counts](const char* name, const auto& array) {
        counts.insert(QLatin1String(name), qint64(array.size()));
    });
    return counts;
}

QJsonArray layerList(const dxf::DxfStore& s)
{
    QJsonArray layers;
    for (const dxf::TLayer& l : s.Layers)
        layers.append(QJsonObject{{"name", l.Name}, {"color", l.color}, {"ltype", l.ltype},
                                  {"visible", l.visible}});
    return layers;
}

QJsonArray textList(const dxf::DxfStore& s)
{
    QJsonArray texts;
    for (const auto* array : {&s.DrawTexts, &s.BlockTexts})
        for (const dxf::TTextBlk& t : *array)
            texts.append(t.str);
    return texts;
}

// Probes, loads and prepares the drawing and prints what was found. A drawing
// whose reader stopped at a pair it could not take (a bad number such as
// "-NAN" included) is not loaded: the thumbnails make no picture of it. What
// was read up to that pair is still counted; it is not prepared.
int reportInfo(const InfoOptions& options, StderrReportSink& reports)
{
    // What the probes find, for the report; LoadDxfFile probes again and
    // decides whether the file is read.
    QString signature, version, codePage;
    dxf::ReadFileSignature(options.input, signature);
    dxf::ReadDxfVersion(options.input, version);
    dxf::ReadDxfCodePage(options.input, codePage);

    dxf::DxfStore& s = keptStore();
    QString result;
    QElapsedTimer readTimer;
    const bool read = dxf::LoadDxfFile(s, options.input, nullptr, &reports, result, &readTimer);
    const bool loaded = read && result.isEmpty();
    const double readSeconds = read ? readTimer.nsecsElapsed() / 1e9 : 0.0;

    QJsonObject info{
        {"file", QFileInfo(options.input).absoluteFilePath()},
        {"loaded", loaded},
        {"signature", signature},
        {"version", version},
        {"encoding", QString::fromLatin1(dxf::EncodingForVersion(version, codePage))},
        {"result", result},
    };
    QJsonObject seconds{{"read", readSeconds}};
    if (read) {
        info.insert("read", arrayCounts(s));
        info.insert("layers", layerList(s));
        if (options.texts)
            info.insert("texts", textList(s));
    }
    if (loaded) {
        QElapsedTimer prepareTimer;
        prepareTimer.start();
        dxf::PrepareDrawing(s);
        seconds.insert("prepare", prepareTimer.nsecsElapsed() / 1e9);
        info.insert("prepared", arrayCounts(s));
        auto corner = [](const dxf::TAcadPoint& p) {
            return QJsonArray{double(p.X), double(p.Y)};
        };
        info.insert("extents", QJsonObject{{"min", corner(s.ExtMin)}, {"max", corner(s.ExtMax)}});
    }
    info.insert("seconds", seconds);
    QTextStream(stdout) << QJsonDocument(info).toJson(QJsonDocument::Compact) << "\n";
    return loaded ? 0 : 1;
}

int runInfo(const QStringList& args)
{
    InfoOptions options;
    if (!parseOptions(args, options))
        return toolError(QStringLiteral("usage: info [--texts] INPUT.dxf"));
    if (!QFileInfo(options.input).isFile())
        return toolError(QStringLiteral("%1: no such file").arg(options.input));
    if (QFile file(options.input); !file.open(QIODevice::ReadOnly))
        return toolError(QStringLiteral("%1: %2").arg(options.input, file.errorString()));
    StderrReportSink reports; // the JSON still follows a reader's report
    try {
        return reportInfo(options, reports);
    } catch (const std::bad_alloc&) {
        dxf::ReportOutOfMemory(&reports, options.input);
        return 1;
    }
}

ToolCommand infoCommand{"info", "info [--texts] INPUT.dxf", runInfo};

} // namespace
