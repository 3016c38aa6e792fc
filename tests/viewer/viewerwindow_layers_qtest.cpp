// The viewer window's layer list, colour switch and Shift-click picking,
// driven through real clicks on the list, the button and the image.
#include "drawingfixture.h"
#include "largedrawing.h"
#include "support/scripteddialogs.h"
#include "viewerfixture.h"

#include "dxf/layers.h"
#include "dxf/render.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace viewertest;

namespace {

// The image centre of the fixed, even-sized image maps exactly to the view
// centre; the pick tests put the view centre at the origin.
const QPoint kCentre(kImageWidth / 2, kImageHeight / 2);

void viewAroundOrigin(ViewerWindow& form, double width)
{
    form.viewState().setView(
        viewer::ViewFields{dxf::TAcadPoint{0, 0, 0}, width, width * kImageHeight / kImageWidth});
    form.redrawView();
}

int pixelsOf(const QImage& picture, QRgb colour)
{
    int count = 0;
    for (int y = 1; y < picture.height() - 1; ++y)
        for (int x = 1; x < picture.width() - 1; ++x)
            count += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return count;
}

QImage inside(const QImage& picture) { return picture.copy(1, 1, picture.width() - 2, picture.height() - 2); }

QListWidgetItem* itemNamed(ViewerWindow& form, const QString& name)
{
    const auto items = form.layerList()->findItems(name, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.front();
}

// Clicks the item's text (not its check box).
void clickItem(ViewerWindow& form, QListWidgetItem* item)
{
    const QRect rect = form.layerList()->visualItemRect(item);
    QTest::mouseClick(form.layerList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rect.right() - 10, rect.center().y()));
}

// Clicks the item's check box.
void clickCheckBox(ViewerWindow& form, QListWidgetItem* item)
{
    QListWidget* list = form.layerList();
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// Two Shift-clicks on the image in quick succession, at a and at b, given to
// the window system as a user's clicks are: the second press comes close
// enough in time and place to be a double-click.
void quickShiftClicks(ViewerWindow& form, QPoint a, QPoint b)
{
    QWindow* window = form.windowHandle();
    const auto send = [&](QPoint at, Qt::MouseButtons state, QEvent::Type type) {
        const QPoint global = form.image()->mapToGlobal(at);
        QTest::lastMouseTimestamp += 40;
        qt_handleMouseEvent(window, window->mapFromGlobal(global), global, state, Qt::LeftButton,
                            type, Qt::ShiftModifier, QTest::lastMouseTimestamp);
        QCoreApplication::processEvents();
    };
    send(a, Qt::LeftButton, QEvent::MouseButtonPress);
    send(a, Qt::NoButton, QEvent::MouseButtonRelease);
    send(b, Qt::LeftButton, QEvent::MouseButtonPress);
    send(b, Qt::NoButton, QEvent::MouseButtonRelease);
    QTest::lastMouseTimestamp += 1000; // no double-click with what follows
}

// Copies of the image's picture at every paint while it is watched.
struct PaintFrames : QObject {
    explicit PaintFrames(platform::ImageBox* image) : image(image) { image->installEventFilter(this); }
    ~PaintFrames() override { image->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            frames << image->picture().copy();
        return false;
    }
    platform::ImageBox* image;
    QList<QImage> frames;
};

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// The layer drawn over the picture with the flash's pen: inverting, 5 pixels
// wide.
void drawInverting(ViewerWindow& form, const QString& layer, QImage& picture)
{
    platform::Canvas canvas(picture);
    canvas.setPenMode(platform::PenMode::Not);
    canvas.setPenStyle(platform::PenStyle::Solid);
    const viewer::ViewState& v = form.viewState();
    dxf::DrawDxf(form.store(), layer, v.view().center, platform::clBlack, v.view().width,
                 v.view().height, 5, canvas, v.imageCenter(), v.imageSize().width(),
                 v.imageSize().height(), v.fitScale(), v.colorMode(), false, false);
}

} // namespace

class ViewerLayersAndPicksTest : public QObject {
    Q_OBJECT

private slots:
    void layerItemsArePaintedInTheirColours()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        form->layerPanel()->setFixedWidth(120);
        QVERIFY(openAndShow(*form, Drawing().layer("RED", 1).layer("OFF", -3).write(dir, "l.dxf")));

        QCOMPARE(form->layerList()->count(), 3);
        QCOMPARE(itemNamed(*form, "OFF")->checkState(), Qt::Unchecked);
        const QImage list = form->layerList()->viewport()->grab().toImage();
        const auto fillAt = [&](const char* name) {
            const QRect rect = form->layerList()->visualItemRect(itemNamed(*form, name));
            return list.pixel(rect.right() - 8, rect.bottom() - 3) & 0xFFFFFF;
        };
        QCOMPARE(fillAt("RED"), kRed & 0xFFFFFF);
        QCOMPARE(fillAt("OFF"), qRgb(0, 255, 0) & 0xFFFFFF); // colour 3 of the absolute value
        QCOMPARE(fillAt("0"), 0u);                            // white layers are black items
    }

    void uncheckedLayerFlashesThreeTimesThenIsGone()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing()
                                       .layer("RED", 1)
                                       .layer("EMPTY", 2)
                                       .circle("RED", 50, 50, 30)
                                       .line("0", 0, 0, 100, 100)
                                       .write(dir, "f.dxf")));
        const QImage clean = form->image()->picture().copy();
        QVERIFY(pixelsOf(clean, kRed) > 50);

        QListWidgetItem* red = itemNamed(*form, "RED");
        red->setCheckState(Qt::Unchecked);
        PaintFrames watch(form->image());
        clickItem(*form, red);
        // The flash runs on after the click: the window takes events meanwhile.
        QVERIFY(form->layerFlashRunning());
        QTRY_VERIFY(!form->layerFlashRunning());

        QVERIFY2(watch.frames.size() >= 7, qPrintable(QString::number(watch.frames.size())));
        for (int i = 0; i < 6; ++i) {
            if (i % 2 == 0)
                QVERIFY2(watch.frames[i] != clean, qPrintable(QString("flash %1").arg(i)));
            else
                QCOMPARE(watch.frames[i], clean);
        }
        const QImage after = form->image()->picture();
        QCOMPARE(pixelsOf(after, kRed), 0);
        QVERIFY(pixelsOf(after, kWhite) > 50);
        QVERIFY(!dxf::LayerVisible(form->store(), "RED"));

        // A layer without entities changes its flag but draws nothing.
        QListWidgetItem* empty = itemNamed(*form, "EMPTY");
        empty->setCheckState(Qt::Unchecked);
        watch.frames.clear();
        const QImage before = form->image()->picture().copy();
        clickItem(*form, empty);
        QVERIFY(!dxf::LayerVisible(form->store(), "EMPTY"));
        QCOMPARE(form->image()->picture(), before);
    }

    // Every inversion of a flash shows what drawing the layer with the
    // inverting pen over the picture before it shows: also where the layer
    // paints in its own colour (dots, texts), and over what the picture held
    // before (a crosshair).
    void flashInversionsAreThoseOfDrawingTheLayerAgain()
    {
        QTemporaryDir dir;
        Drawing d;
        d.layer("F", -3).layer("G", 5); // F off: its dots and text flash over black
        for (int i = 0; i < 12; ++i) {
            d.line("F", i * 10, 0, 120 - i * 7, 90, 1 + i % 6);
            d.line("G", 0, i * 8, 120, 90 - i * 8);
        }
        d.circle("F", 60, 45, 30).circle("F", 20, 70, 0.05).circle("F", 90, 20, 0.05);
        d.arc("F", 60, 45, 15, 30, 250).text("F", "FLASH", 12, 10, 10).circle("G", 60, 45, 20);
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, d.write(dir, "flash.dxf")));
        hover(*form, QPoint(150, 120));
        QImage expected = form->image()->picture().copy();
        const QImage start = expected;
        PaintFrames watch(form->image());
        clickCheckBox(*form, itemNamed(*form, "F"));
        QTRY_VERIFY(!form->layerFlashRunning());

        QVERIFY2(watch.frames.size() >= 6, qPrintable(QString::number(watch.frames.size())));
        for (int i = 0; i < 6; ++i) {
            drawInverting(*form, "F", expected);
            QVERIFY2(watch.frames[i] == expected, qPrintable(QString("inversion %1").arg(i + 1)));
        }
        // The dots and the text are painted, not inverted: two inversions
        // leave them.
        QVERIFY(watch.frames[1] != start);
        QVERIFY(watch.frames[1] != watch.frames[0]);
    }

    void whiteColorTwiceRestoresTheColours()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing().layer("RED", 1).line("RED", 0, 0, 100, 40).write(dir, "w.dxf")));
        const QImage colours = form->image()->picture().copy();
        QVERIFY(pixelsOf(colours, kRed) > 50);
        QCOMPARE(pixelsOf(colours, kWhite), 0);

        QTest::mouseClick(form->colourModeButton(), Qt::LeftButton);
        QCOMPARE(form->viewState().colorMode(), 1);
        QCOMPARE(pixelsOf(form->image()->picture(), kRed), 0);
        QVERIFY(pixelsOf(form->image()->picture(), kWhite) > 50);

        QTest::mouseClick(form->colourModeButton(), Qt::LeftButton);
        QCOMPARE(form->viewState().colorMode(), 0);
        QCOMPARE(inside(form->image()->picture()), inside(colours));

        form->openDrawing(form->drawingPath()); // every opening starts in colour
        QCOMPARE(form->viewState().colorMode(), 0);
    }

    // On a large drawing the colour switch and the redraw after a flash come
    // from the background: the picture stays meanwhile, and the one that
    // comes is the renderer's own over the whole picture, frame included.
    void largeDrawingRedrawsAllLayersInTheBackground()
    {
        QTemporaryDir dir;
        const QString path = writeLargeDrawing(dir);
        auto form = makeViewer();
        QVERIFY(openLargeAndShow(*form, path));
        const QImage before = form->image()->picture().copy();

        QTest::mouseClick(form->colourModeButton(), Qt::LeftButton);
        QVERIFY(form->pictureBeingDrawn());
        QCOMPARE(form->image()->picture(), before);
        QTRY_VERIFY(!form->pictureBeingDrawn());
        QCOMPARE(form->image()->picture().pixel(0, 0) & 0xFFFFFF, 0u);
        QCOMPARE(inside(form->image()->picture()), drawnAlone(path, *form));
        QVERIFY(pixelsOf(form->image()->picture(), kWhite) > 1000);

        clickCheckBox(*form, itemNamed(*form, "grid"));
        QVERIFY(form->layerFlashRunning());
        QTRY_VERIFY(!form->layerFlashRunning() && !form->pictureBeingDrawn());
        QVERIFY(!dxf::LayerVisible(form->store(), "grid"));
        QCOMPARE(inside(form->image()->picture()), drawnAlone(path, *form));
    }

    void shiftClickPicksTheNearestEntity_data()
    {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<QString>("report");
        const auto row = [](const char* name, const Drawing& d, const char* report) {
            QTest::newRow(name) << QByteArray::fromStdString(d.bytes()) << QString::fromUtf8(report);
        };
        row("circle at 2 beats line at 3", Drawing().circle("0", 12, 0, 10).line("0", -3, -5, -3, 5),
            "[0] 円半径 = 10.000");
        row("line at 2 beats circle at 3", Drawing().circle("0", 13, 0, 10).line("0", -2, -5, -2, 5),
            "[0] 長さ = 10.000");
        row("a tie goes to the line", Drawing().circle("0", 13, 0, 10).line("0", -3, -5, -3, 5),
            "[0] 長さ = 10.000");
        row("arc picked by its missing part",
            Drawing().arc("0", 13, 0, 10, 270, 90).line("0", -4, -5, -4, 5), "[0] 円弧半径 = 10.000");
        row("text measured from its insertion point",
            Drawing().text("0", "ABC", 2.5, 2, 0, 0, 0, 50, 0).line("0", -3, -5, -3, 5),
            "[0] 文字高さ = 2.500 \"ABC\"");
        row("aligned text measured from its alignment point",
            Drawing().text("0", "ABC", 2.5, 2, 0, 1, 0, 50, 0).line("0", -3, -5, -3, 5),
            "[0] 長さ = 10.000");
        row("hidden layer never picked",
            Drawing().layer("HID", -5).circle("HID", 0, 0, 1).line("0", -3, -5, -3, 5),
            "[0] 長さ = 10.000");
    }

    void shiftClickPicksTheNearestEntity()
    {
        QFETCH(QByteArray, drawing);
        QFETCH(QString, report);
        QTemporaryDir dir;
        QFile file(dir.filePath("p.dxf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(drawing);
        file.close();
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, file.fileName()));
        viewAroundOrigin(*form, 60);
        const QImage before = form->image()->picture().copy();

        QTest::mousePress(form->image(), Qt::LeftButton, Qt::ShiftModifier, kCentre);
        QVERIFY(form->image()->picture() != before); // highlighted
        QTest::mouseRelease(form->image(), Qt::LeftButton, Qt::ShiftModifier, kCentre);

        QCOMPARE(form->statusLine()->text(), report);
        QCOMPARE(form->image()->picture(), before); // the highlight is gone
        QCOMPARE(form->viewState().view().width, 60.0);               // picking leaves the view alone
    }

    void layerSwitchedOffInTheListIsNotPicked()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing()
                                       .layer("C", 1)
                                       .circle("C", 12, 0, 10)
                                       .line("0", -3, -5, -3, 5)
                                       .write(dir, "h.dxf")));
        viewAroundOrigin(*form, 60);
        QListWidgetItem* c = itemNamed(*form, "C");
        c->setCheckState(Qt::Unchecked);
        clickItem(*form, c);

        QTest::mouseClick(form->image(), Qt::LeftButton, Qt::ShiftModifier, kCentre);

        QCOMPARE(form->statusLine()->text(), QStringLiteral("[0] 長さ = 10.000"));
    }

    void secondParallelLineReportsTheSpacing()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing()
                                       .line("0", -3, -5, -3, 5)
                                       .line("0", 22, -5, 22, 5)
                                       .write(dir, "par.dxf")));
        viewAroundOrigin(*form, 60);

        QTest::mouseClick(form->image(), Qt::LeftButton, Qt::ShiftModifier, kCentre);
        QCOMPARE(form->statusLine()->text(), QStringLiteral("[0] 長さ = 10.000"));
        QTest::mouseClick(form->image(), Qt::LeftButton, Qt::ShiftModifier, pixelOf(*form, 20, 0));
        QCOMPARE(form->statusLine()->text(), QStringLiteral("[0] 長さ = 10.000 相互距離 = 25.000"));
    }

    void shiftMoveLeavesTheStatusLineAlone()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing().line("0", 0, 0, 10, 10).write(dir, "s.dxf")));
        const QString status = form->statusLine()->text();
        hover(*form, QPoint(30, 40), Qt::ShiftModifier);
        QCOMPARE(form->statusLine()->text(), status);
        QVERIFY(form->crosshairShown());
    }
    // A click on a layer's check box acts on that layer, whichever item was
    // selected before (or none): the layer flashes, then the drawing is
    // redrawn without it.
    void checkBoxClickActsOnItsLayer_data()
    {
        QTest::addColumn<QString>("selectedBefore");
        QTest::newRow("nothing selected") << QString();
        QTest::newRow("another layer selected") << QStringLiteral("GREEN");
    }

    void checkBoxClickActsOnItsLayer()
    {
        QFETCH(QString, selectedBefore);
        QTemporaryDir dir;
        auto form = makeViewer();
        form->layerPanel()->setFixedWidth(140);
        QVERIFY(openAndShow(*form, Drawing()
                                       .layer("RED", 1)
                                       .layer("GREEN", 3)
                                       .circle("RED", 150, 50, 20)
                                       .line("GREEN", 0, 0, 100, 100)
                                       .write(dir, "c.dxf")));
        const QImage clean = form->image()->picture().copy();
        QVERIFY(pixelsOf(clean, kRed) > 50);
        if (!selectedBefore.isEmpty())
            form->layerList()->setCurrentItem(itemNamed(*form, selectedBefore));
        QListWidgetItem* red = itemNamed(*form, "RED");
        PaintFrames watch(form->image());

        clickCheckBox(*form, red);

        QCOMPARE(red->checkState(), Qt::Unchecked);
        QVERIFY(!dxf::LayerVisible(form->store(), "RED"));
        QTRY_VERIFY(!form->layerFlashRunning());
        QVERIFY2(watch.frames.size() >= 7, qPrintable(QString::number(watch.frames.size())));
        // The first inversion is the red circle's, not the green line's.
        QVERIFY(pixelsOf(watch.frames[0], kRed) < pixelsOf(clean, kRed));
        QCOMPARE(pixelsOf(watch.frames[0], qRgb(0, 255, 0)), pixelsOf(clean, qRgb(0, 255, 0)));
        QCOMPARE(pixelsOf(form->image()->picture(), kRed), 0);
        QVERIFY(pixelsOf(form->image()->picture(), qRgb(0, 255, 0)) > 50);
    }

    // A new picture (here a wheel step) during a flash ends the flash; the
    // picture shows the new visibility and nothing of the flash.
    void newPictureEndsAFlash()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing()
                                       .layer("RED", 1)
                                       .circle("RED", 50, 50, 30)
                                       .line("0", 0, 0, 100, 100)
                                       .write(dir, "n.dxf")));
        QListWidgetItem* red = itemNamed(*form, "RED");
        red->setCheckState(Qt::Unchecked);
        clickItem(*form, red);
        QVERIFY(form->layerFlashRunning());

        QVERIFY(turnWheel(*form, QPoint(200, 150), true));

        QVERIFY(!form->layerFlashRunning());
        const QImage after = form->image()->picture().copy();
        QTest::qWait(2 * ViewerWindow::kFlashPauseMs);
        QCOMPARE(form->image()->picture(), after);
        QCOMPARE(pixelsOf(after, kRed), 0);
    }

    // A quick second Shift-click reaches the window as a double-click: it
    // measures again, and its release changes no view.
    void quickSecondShiftClickMeasuresAgain()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing()
                                       .line("0", -3, -5, -3, 5)
                                       .line("0", 7, -5, 7, 5)
                                       .write(dir, "q.dxf")));
        viewAroundOrigin(*form, 2000);
        const viewer::ViewFields before = form->viewState().view();
        const QImage picture = form->image()->picture().copy();
        const QPoint second = kCentre + QPoint(4, 0); // x about 21: nearer the line at 7

        struct Kinds : QObject {
            QList<QEvent::Type> seen;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::MouseButtonPress
                    || event->type() == QEvent::MouseButtonDblClick)
                    seen << event->type();
                return false;
            }
        } kinds;
        form->image()->installEventFilter(&kinds);
        quickShiftClicks(*form, kCentre, second);
        form->image()->removeEventFilter(&kinds);

        QCOMPARE(kinds.seen.last(), QEvent::MouseButtonDblClick);
        QCOMPARE(form->statusLine()->text(), QStringLiteral("[0] 長さ = 10.000 相互距離 = 10.000"));
        QCOMPARE(form->viewState().view().width, before.width);
        QCOMPARE(form->viewState().view().center.X, before.center.X);
        // Without the crosshair, the picture is as before: both highlights gone.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(form->image(), &leave);
        QCOMPARE(form->image()->picture(), picture);
    }
};

QTEST_MAIN(ViewerLayersAndPicksTest)
#include "viewerwindow_layers_qtest.moc"
