// Many views of one drawing, as a user zooms and pans: the generated 10 MB
// and 100 MB drawings and every DXF of the shared corpus, each drawn at a
// fixed sweep of views (whole drawing, zoomed 2x to 4096x about nine points,
// coarse drags, three colour modes, a wide NOT pen on one layer). Timed as a
// benchmark of the render entry alone; with
//   view_sweep_bench --digests=FILE
// it writes one line per view (drawing, view, records drawn, digest of the
// pixels) instead, and with
//   view_sweep_bench --compare=FILE
// it draws the same views (the renderer on two threads, as the viewer draws)
// and counts those whose pixels or counts differ
// from FILE: the check that a faster renderer still draws the same pictures.
// With
//   view_sweep_bench --cull-check
// it draws every culled view of one-pixel pens again without culling and
// counts those whose pixels differ: culling must only leave out what would
// not show.
#include "library/dxfimage.h"
#include "dxf/loaddrawing.h"
#include "dxf/extents.h"
#include "dxf/render.h"
#include "gen/benchmain.h"
#include "gen/dxfgen.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

struct SweepView {
    dxf::TAcadPoint center;
    double width = 0;
    double height = 0;
    int colorMode = 0;
    bool noCull = false;
    bool coarse = false;
    int penWidth = 1;
    bool oneLayer = false; // NOT pen on the first layer that has lines
};

// The views of the sweep for a drawing of these extents.
std::vector<SweepView> sweepOf(const dxf::DxfStore& s)
{
    std::vector<SweepView> views;
    const double w = double(s.ExtMax.X - s.ExtMin.X);
    const double h = double(s.ExtMax.Y - s.ExtMin.Y);
    const dxf::TAcadPoint mid{(s.ExtMin.X + s.ExtMax.X) / 2, (s.ExtMin.Y + s.ExtMax.Y) / 2, 0};
    SweepView whole{mid, w, h};
    views.push_back(whole);
    whole.noCull = true;
    views.push_back(whole);
    whole.noCull = false;
    whole.coarse = true;
    views.push_back(whole);
    const double fractions[] = {0.2, 0.5, 0.83};
    const double zooms[] = {0.25, 2, 4, 16, 64, 256, 4096};
    int k = 0;
    for (double zoom : zooms) {
        for (double fx : fractions) {
            for (double fy : fractions) {
                SweepView v;
                v.center = dxf::TAcadPoint{s.ExtMin.X + (s.ExtMax.X - s.ExtMin.X) * fx,
                                           s.ExtMin.Y + (s.ExtMax.Y - s.ExtMin.Y) * fy, 0};
                v.width = w / zoom;
                v.height = h / zoom;
                v.colorMode = k % 3;
                v.coarse = k % 7 == 3;
                v.penWidth = k % 11 == 5 ? 3 : 1;
                views.push_back(v);
                ++k;
            }
        }
    }
    // A drag: the coarse preview moved by a few pixels at a time.
    for (int step = 1; step <= 4; ++step) {
        SweepView v{mid, w / 2, h / 2};
        const double unit = dxf::ViewUnit(v.width, v.height, kWidth, kHeight, 0.95);
        v.center.X += unit * 17 * step;
        v.center.Y -= unit * 11 * step;
        v.coarse = true;
        views.push_back(v);
    }
    SweepView flash{mid, w / 4, h / 4};
    flash.oneLayer = true;
    flash.penWidth = 3;
    views.push_back(flash);
    return views;
}

QString firstLayerWithLines(const dxf::DxfStore& s)
{
    for (const auto& line : s.DrawLines) {
        if (line.layindex >= 0 && size_t(line.layindex) < s.Layers.size())
            return s.Layers[size_t(line.layindex)].Name;
    }
    return s.Layers.empty() ? QString() : s.Layers.front().Name;
}

// Draws one view on a black picture; the records drawn.
int drawView(dxf::DxfStore& s, const SweepView& v, QImage& picture)
{
    platform::Canvas canvas(picture);
    platform::ClearCanvas(canvas, picture.width(), picture.height(), platform::clBlack);
    QString layer;
    if (v.oneLayer) {
        layer = firstLayerWithLines(s);
        canvas.setPenMode(platform::PenMode::Not);
    }
    return dxf::DrawDxf(s, layer, v.center, platform::clBlack, v.width, v.height, v.penWidth,
                        canvas, QPoint(picture.width() / 2, picture.height() / 2), picture.width(),
                        picture.height(), 0.95, v.colorMode, v.noCull, v.coarse,
                        dxf::DrawThreads::Two);
}

// The drawings of the sweep: generated ones first, then the corpus.
QStringList sweepDrawings()
{
    QStringList paths{benchgen::benchDrawing(10), benchgen::benchDrawing(100)};
    QStringList corpus;
    QDirIterator it(QStringLiteral(TESSALINE_SOURCE_DIR "/../shared/corpus"),
                    {QStringLiteral("*.dxf"), QStringLiteral("*.DXF")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        corpus << it.next();
    corpus.sort();
    return paths + corpus;
}

// Every view of every drawing: (drawing, view number, drawn, digest).
void sweep(const std::function<void(const QString&, int, int, const QByteArray&)>& take)
{
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    QImage thumbnail(256, 220, QImage::Format_RGB32);
    const QString root = QDir(QStringLiteral(TESSALINE_SOURCE_DIR "/..")).canonicalPath() + u'/';
    for (const QString& path : sweepDrawings()) {
        dxf::DxfStore s;
        if (!dxf::loadDrawing(s, path, nullptr))
            continue;
        QString name = QFileInfo(path).canonicalFilePath();
        if (name.startsWith(root))
            name = name.mid(root.size());
        else
            name = QFileInfo(path).fileName();
        const auto digest = [](const QImage& image) {
            return QCryptographicHash::hash(
                       QByteArrayView(image.constBits(), image.sizeInBytes()),
                       QCryptographicHash::Sha1)
                .toHex();
        };
        const std::vector<SweepView> views = sweepOf(s);
        for (size_t i = 0; i < views.size(); ++i) {
            const int drawn = drawView(s, views[i], picture);
            take(name, int(i), drawn, digest(picture));
        }
        const int drawn = library::drawWholeDrawing(s, thumbnail, 1);
        take(name, int(views.size()), drawn, digest(thumbnail));
    }
}

int writeDigests(const QString& out)
{
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    QTextStream stream(&file);
    int views = 0;
    sweep([&](const QString& name, int view, int drawn, const QByteArray& digest) {
        stream << name << '\t' << view << '\t' << drawn << '\t' << digest << '\n';
        ++views;
    });
    std::printf("%d views written\n", views);
    return 0;
}

int compareDigests(const QString& in)
{
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    std::map<QString, QString> expected;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QStringList parts = stream.readLine().split(u'\t');
        if (parts.size() == 4)
            expected[parts[0] + u'\t' + parts[1]] = parts[2] + u'\t' + parts[3];
    }
    int same = 0, differ = 0, missing = 0;
    QStringList drawings;
    sweep([&](const QString& name, int view, int drawn, const QByteArray& digest) {
        if (!drawings.contains(name))
            drawings << name;
        const auto it = expected.find(name + u'\t' + QString::number(view));
        if (it == expected.end()) {
            ++missing;
            return;
        }
        if (it->second == QString::number(drawn) + u'\t' + QString::fromLatin1(digest)) {
            ++same;
        } else {
            ++differ;
            std::printf("differs: %s view %d (drawn %d, expected %s)\n", qPrintable(name), view,
                        drawn, qPrintable(it->second.section(u'\t', 0, 0)));
        }
    });
    std::printf("%d drawings, %d views: %d identical, %d differ, %d not in the reference\n",
                int(drawings.size()), same + differ + missing, same, differ, missing);
    return differ || missing ? 1 : 0;
}

int checkCulling()
{
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    QImage whole(kWidth, kHeight, QImage::Format_RGB32);
    int checked = 0, differ = 0;
    for (const QString& path : sweepDrawings()) {
        dxf::DxfStore s;
        if (!dxf::loadDrawing(s, path, nullptr))
            continue;
        const std::vector<SweepView> views = sweepOf(s);
        for (size_t i = 0; i < views.size(); ++i) {
            SweepView v = views[i];
            if (v.noCull || v.oneLayer || v.penWidth != 1)
                continue;
            drawView(s, v, picture);
            v.noCull = true;
            drawView(s, v, whole);
            ++checked;
            if (picture != whole) {
                ++differ;
                std::printf("culling shows: %s view %d\n", qPrintable(QFileInfo(path).fileName()),
                            int(i));
            }
        }
    }
    std::printf("%d views checked, %d differ without culling\n", checked, differ);
    return differ ? 1 : 0;
}

// The sweep's views of one generated drawing, drawn one after another.
void BM_ViewSweep(benchmark::State& state)
{
    dxf::DxfStore s;
    if (!dxf::loadDrawing(s, benchgen::benchDrawing(state.range(0)), nullptr)) {
        state.SkipWithError("the drawing did not load");
        return;
    }
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    const std::vector<SweepView> views = sweepOf(s);
    for (auto _ : state)
        for (const SweepView& v : views)
            benchmark::DoNotOptimize(drawView(s, v, picture));
    state.counters["views"] = double(views.size());
}
BENCHMARK(BM_ViewSweep)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cull-check") == 0) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            return checkCulling();
        }
        const char* digests = "--digests=";
        const char* compare = "--compare=";
        if (std::strncmp(argv[i], digests, std::strlen(digests)) == 0
            || std::strncmp(argv[i], compare, std::strlen(compare)) == 0) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            const QString file = QString::fromLocal8Bit(std::strchr(argv[i], '=') + 1);
            return argv[i][2] == 'd' ? writeDigests(file) : compareDigests(file);
        }
    }
    return benchgen::runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
