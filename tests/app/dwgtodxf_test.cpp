// What the conversion commands work through: the drawings of a tree, and
// which drawings already show a picture (and so are not converted).
#include "app/conversioncommands.h"
#include "library/treedrawings.h"
#include "support/drawingtree.h"
#include "support/dwgfixture.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The length counted is that of the file name alone, extension included: a.dwg has five characters
// and is left out, ab.dwg has six and is found, and sub/c.dwg is left out although its path is
// longer. The order of the result is checked too.
TEST(TreeDrawings, NamesLongerThanFiveCharactersAtAnyDepth)
{
    QTemporaryDir dir;
    for (const char* name : {"a.dwg", "ab.dwg", "AB2.DWG", "notes.txt", "x.dwg.bak", "sub/c.dwg", "sub/cd.Dwg",
                             "sub/deep/efgh.dwg"})
        ASSERT_TRUE(writeFixtureFile(dir.filePath(name)));
    QStringList found = treeDrawings(dir.path());
    for (QString& path : found)
        path = QDir(dir.path()).relativeFilePath(path);
    EXPECT_EQ(found, QStringList({"ab.dwg", "AB2.DWG", "sub/cd.Dwg", "sub/deep/efgh.dwg"}));
}

TEST(DrawingShowsPicture, PreviewOrAPictureBesideIt)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // The painter is a temporary, so painting has ended before the image is saved or encoded
    // below.
    QPainter(&picture).fillRect(5, 5, 20, 10, Qt::white);
    QTemporaryDir dir;
    const auto path = [&](const QString& name) { return dir.filePath(name); };
    struct Case {
        const char* name;
        // Sets up the drawing and whatever lies beside it, at the path the loop picks for the row.
        std::function<void(const QString& dwg)> make;
        bool shows;
    };
    const Case cases[] = {
        {"nothing", [](const QString& dwg) { writeFixtureFile(dwg, "no preview"); }, false},
        {"embedded preview",
         [&](const QString& dwg) {
             dwgfixture::writeFile(dwg, dwgfixture::makeDwg("AC1015", {6, dwgfixture::makePng(picture)}));
         },
         true},
        {".bmp beside",
         [&](const QString& dwg) {
             writeFixtureFile(dwg, "no preview");
             picture.save(dwg.chopped(4) + ".bmp", "BMP");
         },
         true},
        {".png beside",
         [&](const QString& dwg) {
             writeFixtureFile(dwg, "no preview");
             picture.save(dwg.chopped(4) + ".png", "PNG");
         },
         true},
        {"a .bmp that is no picture",
         [](const QString& dwg) {
             writeFixtureFile(dwg, "no preview");
             // A file of the right name is not enough; it has to load as a picture.
             writeFixtureFile(dwg.chopped(4) + ".bmp", "old");
         },
         false},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each row gets its own base name, drawing1 to drawing5, since the rows share one folder
        // and a .bmp left by one would otherwise lie beside the next drawing.
        const QString dwg = path(QStringLiteral("drawing%1.dwg").arg(++i));
        c.make(dwg);
        EXPECT_EQ(app::drawingShowsPicture(dwg), c.shows) << c.name;
    }
}
