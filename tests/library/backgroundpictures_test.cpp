// Pictures made in the background: which drawings need one, DXF rendered and
// DWG converted through the serving converter into the thumbnail cache (a
// private cache here), failure entries, and nothing written beside the
// drawings or left in the temporary folder.
#include "library/backgroundpictures.h"
#include "support/converters.h"
#include "support/drawingtree.h"
#include "support/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using library::BackgroundPictures;
using library::ThumbnailCache;

namespace {

QString corpus(const QString& file) { return testpaths::corpusDir() + file; }

const QString kPreviewDwg = QStringLiteral("/dwg/AC1015/libredwg__sample_2000.dwg");
const QString kBareDwg = QStringLiteral("/dwg/AC1015/acadsharp__dup_paperspace_r2000.dwg");
const QString kBareDwg2 = QStringLiteral("/dwg/AC1032/libredwg__2018-Line.dwg");
const QString kDxf = QStringLiteral("/dxf/AC1009/libredwg__r11-entities-2d.dxf");

// A private thumbnail cache (XDG_CACHE_HOME) while it lives.
struct PrivateCache {
    QTemporaryDir dir;
    QByteArray previous = qgetenv("XDG_CACHE_HOME");
    PrivateCache() { qputenv("XDG_CACHE_HOME", dir.path().toUtf8()); }
    ~PrivateCache() { qputenv("XDG_CACHE_HOME", previous); }
    ThumbnailCache cache() const { return ThumbnailCache(); }
};

} // namespace

TEST(BackgroundPictures, OnlyDrawingsThatShowNoPictureNeedOne)
{
    PrivateCache cache;
    QTemporaryDir dir;
    const QString dwgAsDxf = dir.filePath("dwg bytes.dxf");
    QFile::copy(corpus(kBareDwg), dwgAsDxf);
    const QString withBmp = dir.filePath("beside.dwg");
    QFile::copy(corpus(kBareDwg), withBmp);
    QImage(4, 4, QImage::Format_RGB32).save(dir.filePath("beside.bmp"), "BMP");
    writeFixtureFile(dir.filePath("empty.dwg"));
    writeFixtureFile(dir.filePath("text.dwg"), "not a drawing");
    struct Case {
        const char* name;
        QString drawing;
        bool needs;
    };
    const Case cases[] = {
        {"preview inside", corpus(kPreviewDwg), false},
        {"no preview", corpus(kBareDwg), true},
        {"DXF", corpus(kDxf), true},
        {"DWG bytes under a .dxf name", dwgAsDxf, false},
        {"a picture beside it", withBmp, false},
        {"empty", dir.filePath("empty.dwg"), false},
        {"not DWG bytes", dir.filePath("text.dwg"), false},
        {"gone", dir.filePath("gone.dwg"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackgroundPictures::needsPicture(c.drawing, cache.cache()), c.needs) << c.name;

    // A picture in the cache, or a failure entry, and it needs none.
    ASSERT_TRUE(cache.cache().store(corpus(kBareDwg), QImage(8, 8, QImage::Format_RGB32)));
    EXPECT_FALSE(BackgroundPictures::needsPicture(corpus(kBareDwg), cache.cache()));
    ASSERT_TRUE(cache.cache().storeFailure(corpus(kDxf)));
    EXPECT_FALSE(BackgroundPictures::needsPicture(corpus(kDxf), cache.cache()));
}

TEST(BackgroundPictures, ADxfIsRenderedWhiteOnBlackInTheShapeOfItsExtents)
{
    const QImage picture = BackgroundPictures::renderDxf(corpus(kDxf), 256);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(std::max(picture.width(), picture.height()), 256);
    EXPECT_GT(testconverters::litPixels(picture), 100);
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::black));
    QTemporaryDir dir;
    writeFixtureFile(dir.filePath("bad.dxf"), "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nx\n");
    EXPECT_TRUE(BackgroundPictures::renderDxf(dir.filePath("bad.dxf"), 256).isNull());
    // Files that read as drawings with nothing to draw have no picture either:
    // a black square in the cache would hide the slot's cross for good.
    for (const QByteArray& text : {QByteArray("no drawing\n"), QByteArray(), QByteArray("0\nEOF\n")}) {
        writeFixtureFile(dir.filePath("empty.dxf"), text);
        EXPECT_TRUE(BackgroundPictures::renderDxf(dir.filePath("empty.dxf"), 256).isNull()) << text.constData();
    }
}

TEST(BackgroundPictures, PicturesGoIntoTheCacheAndNothingBesideTheDrawings)
{
    ASSERT_TRUE(QFileInfo(testconverters::bundled()).isExecutable());
    PrivateCache cache;
    QTemporaryDir library;
    QFile::copy(corpus(kBareDwg), library.filePath("bare.dwg"));
    writeFixtureFile(library.filePath("bad.dwg"), readFixtureFile(corpus(kBareDwg)).left(2000));
    const QStringList before = testpaths::filesBelow(library.path());

    BackgroundPictures pictures;
    pictures.setBundledConverter(testconverters::bundled());
    QSignalSpy ready(&pictures, &BackgroundPictures::pictureReady);
    QSignalSpy failed(&pictures, &BackgroundPictures::pictureFailed);
    QList<int> counts;
    QObject::connect(&pictures, &BackgroundPictures::remainingChanged, [&](int n) { counts.append(n); });
    const QStringList drawings = {corpus(kPreviewDwg), library.filePath("bare.dwg"), corpus(kDxf),
                                  library.filePath("bad.dwg")};
    pictures.request(drawings);
    EXPECT_TRUE(pictures.busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pictures.busy(); }, 60000));

    QStringList made;
    for (const QList<QVariant>& signal : ready)
        made.append(signal.at(0).toString());
    made.sort();
    QStringList expected{corpus(kDxf), library.filePath("bare.dwg")};
    expected.sort();
    EXPECT_EQ(made, expected);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), library.filePath("bad.dwg"));
    EXPECT_FALSE(failed.at(0).at(1).toString().isEmpty());
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.first(), 3);
    EXPECT_EQ(counts.last(), 0);
    EXPECT_EQ(pictures.remaining(), 0);

    for (const QString& drawing : made) {
        const QImage picture = cache.cache().lookup(drawing, ThumbnailCache::Flavour::Large);
        ASSERT_FALSE(picture.isNull()) << drawing.toStdString();
        EXPECT_GT(testconverters::litPixels(picture), 20) << drawing.toStdString();
        EXPECT_FALSE(cache.cache().lookup(drawing, ThumbnailCache::Flavour::Normal).isNull());
    }
    EXPECT_TRUE(cache.cache().hasFailure(library.filePath("bad.dwg")));
    EXPECT_FALSE(QFileInfo::exists(cache.cache().picturePath(corpus(kPreviewDwg), ThumbnailCache::Flavour::Normal)));
    EXPECT_EQ(testpaths::filesBelow(library.path()), before);

    // Asked again: nothing is left to make.
    ready.clear();
    pictures.request(drawings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pictures.busy(); }, 10000));
    EXPECT_TRUE(ready.isEmpty());
}

// The drawings are made in the order given; a new list replaces the old one
// and the drawings of the old list that were not begun are not made.
TEST(BackgroundPictures, ANewListReplacesTheOld)
{
    PrivateCache cache;
    BackgroundPictures pictures;
    pictures.setBundledConverter(testconverters::bundled());
    QStringList made;
    QObject::connect(&pictures, &BackgroundPictures::pictureReady,
                     [&](const QString& drawing) { made.append(drawing); });
    pictures.request({corpus(kBareDwg), corpus(kBareDwg2)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.size() == 1; }, 60000));
    pictures.request({corpus(kDxf)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pictures.busy(); }, 60000));
    // The second DWG was in the converter or not begun: either way the DXF
    // of the new list is made.
    EXPECT_TRUE(made.contains(corpus(kDxf)));
    EXPECT_EQ(made.first(), corpus(kBareDwg));

    // Off: nothing is made.
    made.clear();
    QDir(cache.cache().root()).removeRecursively();
    pictures.setEnabled(false);
    pictures.request({corpus(kDxf)});
    // Off, the request starts no check and no render: with nothing busy no
    // picture can still come, once what was posted already is let in.
    EXPECT_FALSE(pictures.busy());
    QCoreApplication::processEvents();
    EXPECT_FALSE(pictures.busy());
    EXPECT_TRUE(made.isEmpty());
}
