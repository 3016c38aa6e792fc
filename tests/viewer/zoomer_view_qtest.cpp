// The viewer window, driven through real events: opening drawings (fit,
// status, caption, layer list, refusals), the wheel, the rubber-band
// gestures, the middle-button pan, the crosshair, and the drawing store that
// the window keeps for itself.
#include "library/dxfimage.h"
#include "library/drawingstore.h"
#include "drawingfixture.h"
#include "support/scripteddialogs.h"
#include "viewerfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace viewertest;

namespace {

// TColor has blue in the highest of its three colour bytes, whereas QRgb has red there, so pixels
// go through fromQRgb before they are compared with this value.
constexpr platform::TColor kAqua = 0xFFFF00;

// Each layer becomes its name with + when ticked and - when not, so one list comparison covers the
// names, their order and their visibility.
QStringList layerItems(const TOspreyZoomerForm& form)
{
    QStringList items;
    for (int i = 0; i < form.CheckListBox1->count(); ++i) {
        const QListWidgetItem* item = form.CheckListBox1->item(i);
        items << item->text() + (item->checkState() == Qt::Checked ? "+" : "-");
    }
    return items;
}

// A picture that is black inside an aqua border.
bool blankWithBorder(const QImage& picture)
{
    // The null test comes first because the corner pixels of an empty image cannot be read. Since
    // the corners are aqua while litPixels must be 0, the border is not part of that count.
    return !picture.isNull() && platform::fromQRgb(picture.pixel(0, 0)) == kAqua
        && platform::fromQRgb(picture.pixel(picture.width() - 1, picture.height() - 1)) == kAqua
        && litPixels(picture) == 0;
}

// A failing QVERIFY returns from this helper only. The calling test is marked as failed but runs
// on, so later checks in it may fail as a consequence.
void expectSameView(const TOspreyZoomerForm& form, const viewer::ViewFields& view)
{
    QVERIFY(qAbs(double(form.g_cadpt.X - view.center.X)) < 1e-9);
    QVERIFY(qAbs(double(form.g_cadpt.Y - view.center.Y)) < 1e-9);
    QVERIFY(qAbs(form.g_cadw - view.width) < 1e-9);
    QVERIFY(qAbs(form.g_cadh - view.height) < 1e-9);
}

// Two lines and a circle on three layers, 200 x 100.
Drawing plan()
{
    // A negative colour number marks a DXF layer as switched off, so "Hidden" is listed unticked.
    // Its circle lies inside the box of the two lines, so the extents are 200 x 100 whether or not
    // it is counted.
    return Drawing()
        .layer("WALL", 1)
        .layer("axis", 3)
        .layer("Hidden", -5)
        .line("WALL", 0, 0, 200, 100)
        .line("axis", 0, 100, 200, 0)
        .circle("Hidden", 100, 50, 10);
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which supply rows to the
// slot of the same name. Each test makes its own temporary folder and viewer, so none relies on
// the view another one left behind.
class ViewerWindowTest : public QObject {
    Q_OBJECT

private slots:
    void openingFitsTheDrawingAndListsItsLayers()
    {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));

        QCOMPARE(form->windowTitle(), QStringLiteral("plan.dxf ( 200 x 100 )"));
        // The load time differs from run to run, so only the text before and after it is checked.
        QVERIFY2(form->Edit1->text().startsWith("dX=200.00, dY=100.00 ("), qPrintable(form->Edit1->text()));
        QVERIFY(form->Edit1->text().endsWith("sec)"));
        // The list is sorted without regard to case, which puts "axis" before "Hidden" and "WALL".
        // Layer 0 is listed although plan() does not add it.
        QCOMPARE(layerItems(*form), (QStringList{"0+", "axis+", "Hidden-", "WALL+"}));
        const QImage picture = form->Image1->picture();
        QCOMPARE(picture.size(), QSize(kImageWidth, kImageHeight));
        QCOMPARE(platform::fromQRgb(picture.pixel(0, 0)), kAqua);
        // The fitted drawing spans 95 % of the image width, centred.
        const QPoint left = pixelOf(*form, 0, 0), right = pixelOf(*form, 200, 100);
        QCOMPARE(right.x() - left.x(), qRound(kImageWidth * 0.95));
        // Both lines cross at (100, 50), the middle of the view. The pixel is pure green, the
        // colour of "axis" (3), so that line covers the "WALL" line there.
        QCOMPARE(picture.pixel(kImageWidth / 2, kImageHeight / 2) & 0xFFFFFF, 0x00FF00u);
        QVERIFY(dialogs.records().isEmpty());
    }

    void refusedFilesShowABlankPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("status");
        // The byte counts are given because the data contains zero bytes; without them QByteArray
        // would stop at the first one. 14 is six letters and eight zeros.
        QTest::newRow("DWG under a .dxf name")
            << "drawing.dxf" << QByteArray("AC1032\0\0\0\0\0\0\0\0", 14) << "AutoCAD Binary DXF";
        QTest::newRow("binary DXF") << "binary.dxf"
                                    << QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22)
                                    << "AutoCAD Binary DXF";
        // The content is a valid drawing, so it is the file name alone that gets it refused. The
        // status stays empty, as it does for the missing file.
        QTest::newRow("not a .dxf name") << "plan.txt" << QByteArray(plan().bytes().c_str()) << "";
        QTest::newRow("missing file") << "" << QByteArray() << "";
    }

    // For each row a good drawing is opened first, so that anything left over from it would show
    // up in the caption, the layer list or the picture.
    void refusedFilesShowABlankPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, status);
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        auto form = makeViewer();
        // A drawing shown before must not come back under the refused name.
        QVERIFY(openAndShow(*form, plan().write(dir, "before.dxf")));
        QString path = dir.filePath(name.isEmpty() ? QStringLiteral("gone.dxf") : name);
        if (!name.isEmpty()) {
            // The file object ends with this block, which closes it, so the bytes are on disk
            // before openDrawing reads them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }

        form->openDrawing(path);

        // A refused file gets its bare name as the caption, without the size that an opened
        // drawing shows.
        QCOMPARE(form->windowTitle(), QFileInfo(path).fileName());
        QCOMPARE(form->Edit1->text(), status);
        QCOMPARE(form->CheckListBox1->count(), 0);
        QVERIFY(blankWithBorder(form->Image1->picture()));
        // The wheel redraws the picture from the store. If the earlier drawing were still held
        // there, it would reappear now, which the next check rules out.
        QVERIFY(turnWheel(*form, QPoint(200, 150), true));
        QCOMPARE(litPixels(form->Image1->picture()), 0);
        QVERIFY(dialogs.records().isEmpty());
    }

    // The error is placed in the second line so that the first has already been read. Both lines
    // span the same 50 x 20 box, so the caption shows the full size even if only the first one was
    // kept.
    void readErrorIsReportedAndWhatWasReadIsShown()
    {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        auto form = makeViewer();
        QByteArray bytes = QByteArray::fromStdString(
            Drawing().layer("A", 1).line("A", 0, 0, 50, 20).line("A", 0, 20, 50, 0).bytes());
        const int second = bytes.lastIndexOf("LINE");
        // Group 62 is the colour and must be a number. The pair goes in just before group 10 of
        // the last LINE; the + 1 steps over the newline that ends the line before, so the group
        // structure stays intact.
        bytes.insert(bytes.indexOf("\n10\n", second) + 1, "62\nabc\n");
        QFile file(dir.filePath("bad.dxf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Unlike a file in an inner block, this one lives to the end of the test, so it has to be
        // closed by hand before the viewer reads it.
        file.close();

        QVERIFY(openAndShow(*form, file.fileName()));

        QCOMPARE(dialogs.records().size(), 1);
        QCOMPARE(dialogs.records().front().title, QStringLiteral("DxfReport"));
        QVERIFY(!form->store().DrawLines.empty());
        QCOMPARE(form->windowTitle(), QStringLiteral("bad.dxf ( 50 x 20 )"));
        QCOMPARE(layerItems(*form), (QStringList{"0+", "A+"}));
        QVERIFY(litPixels(form->Image1->picture()) > 50);
    }

    // The second line runs from (-10, -10) to (30, 10), which gives the centre (10, 0) and the
    // size 40 x 20. Extents or layers carried over from the first drawing would change these
    // results.
    void secondDrawingReplacesTheLayerListAndTheFit()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const QString second =
            Drawing().layer("ROAD", 2).line("ROAD", -10, -10, 30, 10).write(dir, "road.dxf");

        form->openDrawing(second);

        QCOMPARE(layerItems(*form), (QStringList{"0+", "ROAD+"}));
        expectSameView(*form, viewer::ViewFields{dxf::TAcadPoint{10, 0, 0}, 40, 20});
        QCOMPARE(form->windowTitle(), QStringLiteral("road.dxf ( 40 x 20 )"));
    }

    // The drawing has a layer but nothing to draw, so its extents are zero. A wheel turn, a drag
    // of 100,100, which asks for a window zoom, and a click are all tried, and the view width must
    // still be 0 with nothing drawn.
    void emptyDrawingHasAZeroView()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing().layer("L", 1).write(dir, "empty.dxf")));

        QCOMPARE(form->windowTitle(), QStringLiteral("empty.dxf ( 0 x 0 )"));
        QVERIFY(form->Edit1->text().startsWith("dX=0.00, dY=0.00 ("));
        QVERIFY(turnWheel(*form, QPoint(10, 10), false));
        drag(*form, Qt::LeftButton, QPoint(100, 100), QPoint(200, 200));
        QTest::mouseClick(form->Image1, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 50));
        QCOMPARE(form->g_cadw, 0.0);
        QCOMPARE(litPixels(form->Image1->picture()), 0);
    }

    void wheelInThenOutReturnsTheViewAndKeepsThePointUnderTheCursor()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const viewer::ViewFields start = form->view();
        const QImage first = form->Image1->picture();
        const QPoint cursor(123, 77);
        // The point is taken before the wheel turns, since the same pixel has to give the same
        // point afterwards.
        const dxf::TAcadPoint under = worldAt(*form, cursor);

        // The last argument of turnWheel is true for zooming out and false for zooming in; the
        // result tells whether the viewer took the event.
        QVERIFY(turnWheel(*form, cursor, false));

        QCOMPARE(form->g_cadw, start.width / 2);
        const dxf::TAcadPoint still = worldAt(*form, cursor);
        QVERIFY(qAbs(double(still.X - under.X)) < 1e-9);
        QVERIFY(qAbs(double(still.Y - under.Y)) < 1e-9);
        hover(*form, cursor);
        // W and H describe the whole image, not the view held in g_cadw. Here the view is 100 wide
        // and fills 95 % of the image, so W is 100 / 0.95, about 105.26.
        QCOMPARE(form->Edit1->text(),
                 viewer::PointerStatusText(kImageWidth * form->viewUnit(),
                                           kImageHeight * form->viewUnit(), double(under.X),
                                           double(under.Y)));

        QVERIFY(turnWheel(*form, cursor, true));
        expectSameView(*form, start);
        // The pictures must match pixel for pixel, although the pointer was moved over the image
        // in between. The redraw therefore has to leave no crosshair behind.
        QCOMPARE(form->Image1->picture(), first);
        // Outside the image the wheel is left to others.
        QVERIFY(!turnWheel(*form, QPoint(kImageWidth + 20, 10), true));
        expectSameView(*form, start);
    }

    // The drag is 100 pixels down but only 10 across, which is not more than the limit, so it
    // recentres on the midpoint of the two points and keeps the size. The points are read
    // beforehand because the drag changes the mapping.
    void shortDragRecentres()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const viewer::ViewFields start = form->view();
        const dxf::TAcadPoint D = worldAt(*form, QPoint(100, 100));
        const dxf::TAcadPoint U = worldAt(*form, QPoint(110, 200));

        drag(*form, Qt::LeftButton, QPoint(100, 100), QPoint(110, 200));

        expectSameView(*form, viewer::ViewFields{
                                  dxf::TAcadPoint{(D.X + U.X) / 2, (D.Y + U.Y) / 2, 0},
                                  start.width, start.height});
        QCOMPARE(form->Edit1->text(), viewer::SizeStatusText(kImageWidth * form->viewUnit(),
                                                             kImageHeight * form->viewUnit()));
    }

    // Each button gets a fresh viewer, because a second zoom in the same one would start from the
    // view the first had left. The view takes the exact size of the dragged rectangle and is not
    // stretched to the shape of the image.
    void windowZoomIsTheSameWithEitherButton()
    {
        QTemporaryDir dir;
        const QString path = plan().write(dir, "plan.dxf");
        viewer::ViewFields views[2];
        QImage pictures[2];
        const Qt::MouseButton buttons[2] = {Qt::LeftButton, Qt::RightButton};
        for (int i = 0; i < 2; ++i) {
            auto form = makeViewer();
            QVERIFY(openAndShow(*form, path));
            const dxf::TAcadPoint D = worldAt(*form, QPoint(150, 100));
            const dxf::TAcadPoint U = worldAt(*form, QPoint(250, 180));
            drag(*form, buttons[i], QPoint(150, 100), QPoint(250, 180));
            QVERIFY(qAbs(form->g_cadw - double(U.X - D.X)) < 1e-9);
            // Drawing y grows upwards, so the press point, higher on the screen, has the larger Y
            // and the difference is positive.
            QVERIFY(qAbs(form->g_cadh - double(D.Y - U.Y)) < 1e-9);
            views[i] = form->view();
            pictures[i] = form->Image1->picture();
        }
        QCOMPARE(views[0].width, views[1].width);
        QCOMPARE(views[0].height, views[1].height);
        QCOMPARE(pictures[0], pictures[1]);
    }

    void backGestureAfterLoadsAndZooms()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const viewer::ViewFields fit = form->view();

        // Opening a drawing does not save a view, so the previous one is still the initial zero
        // view, and going back to it leaves a blank picture.
        drag(*form, Qt::LeftButton, QPoint(300, 100), QPoint(200, 200)); // back: nothing before
        QCOMPARE(form->g_cadw, 0.0);
        QCOMPARE(litPixels(form->Image1->picture()), 0);

        // The drag of 200,-150 goes up and to the right, which fits the extents. It saves the zero
        // view; the zoom out that follows replaces it with the fitted view, and that is what Back
        // returns to.
        drag(*form, Qt::LeftButton, QPoint(100, 200), QPoint(300, 50)); // extents
        expectSameView(*form, fit);
        drag(*form, Qt::LeftButton, QPoint(300, 200), QPoint(100, 50)); // zoom out
        QCOMPARE(form->g_cadw, fit.width * 2);
        drag(*form, Qt::LeftButton, QPoint(300, 100), QPoint(200, 200)); // back
        expectSameView(*form, fit);
        drag(*form, Qt::LeftButton, QPoint(300, 100), QPoint(200, 200)); // back again: the same
        expectSameView(*form, fit);
    }

    // The pan must put the point grabbed at 200,150 under the release pixel 260,110. The preview
    // drawn during the drag is then compared with the final picture, so shifting the old picture
    // and drawing it anew have to agree.
    void middleButtonPanMovesByTheDragAsItsPreviewShowed()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing().circle("0", 0, 0, 40).write(dir, "c.dxf")));
        const QPoint from(200, 150), to(260, 110);
        const dxf::TAcadPoint grabbed = worldAt(*form, from);

        QTest::mousePress(form->Image1, Qt::MiddleButton, Qt::NoModifier, from);
        QTest::mouseMove(form->Image1, to);
        // The deep copy holds the preview as it is now, before the release draws the final
        // picture.
        const QImage preview = form->Image1->picture().copy();
        QTest::mouseRelease(form->Image1, Qt::MiddleButton, Qt::NoModifier, to);

        const dxf::TAcadPoint now = worldAt(*form, to);
        QVERIFY(qAbs(double(now.X - grabbed.X)) < 1e-9);
        QVERIFY(qAbs(double(now.Y - grabbed.Y)) < 1e-9);
        // The preview differs from the final picture only by the crosshair.
        const QImage final = form->Image1->picture();
        int differing = 0;
        // The crosshair lies one pixel left of and above the pointer, so column 259 and row 109
        // are left out of the comparison.
        for (int y = 0; y < final.height(); ++y)
            for (int x = 0; x < final.width(); ++x)
                if (x != to.x() - 1 && y != to.y() - 1 && preview.pixel(x, y) != final.pixel(x, y))
                    ++differing;
        QCOMPARE(differing, 0);
        // Two blank pictures would also be equal, so this makes sure that the circle is really
        // visible.
        QVERIFY(litPixels(final) > 100);
    }

    // The crosshair is drawn into the picture itself, so the pixels beneath it must come back when
    // the pointer moves or leaves. Column 49 belongs to a pointer at x = 50. Its colour 0x008000
    // differs from the bright green of the "axis" line, so the two cannot be confused.
    void crosshairFollowsThePointerAndLeavesNothingBehind()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const QImage clean = form->Image1->picture().copy();

        hover(*form, QPoint(50, 60));
        QCOMPARE(form->Image1->picture().pixel(49, 5) & 0xFFFFFF, 0x008000u);
        hover(*form, QPoint(70, 90));
        QCOMPARE(form->Image1->picture().pixel(49, 5), clean.pixel(49, 5));
        QCOMPARE(form->Image1->picture().pixel(69, 5) & 0xFFFFFF, 0x008000u);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(form->Image1, &leave);
        QCOMPARE(form->Image1->picture(), clean);

        hover(*form, QPoint(70, 90));
        // The image is resized while the crosshair is up. Its old position must be forgotten, or
        // restoring the pixels there would mark the new picture.
        form->Image1->setFixedSize(kImageWidth - 40, kImageHeight - 20);
        // The new picture size may arrive only with later events, so this check runs the event
        // loop until it matches or times out.
        QTRY_COMPARE(form->Image1->picture().size(), QSize(kImageWidth - 40, kImageHeight - 20));
        QVERIFY(!form->mvflag);
        for (int y = 1; y < form->Image1->height() - 1; ++y)
            QVERIFY((form->Image1->picture().pixel(69, y) & 0xFFFFFF) != 0x008000u);
    }

    // Eight turns halve the width of 2000 to about 7.8, while the centre of the circle is 1000
    // units away. The arc must still be drawn, so the circle cannot be skipped because its centre
    // or its whole outline is out of view.
    void largeCircleThroughAZoomedInWindowIsDrawn()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing().circle("0", 0, 0, 1000).write(dir, "big.dxf")));
        const QPoint onCurve = pixelOf(*form, 1000, 0);
        for (int step = 0; step < 8; ++step)
            QVERIFY(turnWheel(*form, onCurve, false));
        // The window lies inside the circle's box, far from its centre.
        QVERIFY(form->g_cadw < 20);
        QVERIFY(litPixels(form->Image1->picture()) > 50);
    }

    // Halving the width 200 times would leave about 1e-58, so most of these turns are past the
    // limit. They still count as handled, but must leave the view unchanged. At the smallest view
    // two neighbouring pixels must still give different X values; the turns outwards test the
    // upper limit in the same way.
    void extremeZoomStaysUsable()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        for (int step = 0; step < 200; ++step)
            QVERIFY(turnWheel(*form, QPoint(201, 149), false));
        QVERIFY(form->g_cadw > 0 && form->g_cadh > 0);
        QVERIFY(viewer::ViewUsable(form->view()));
        const dxf::TAcadPoint a = worldAt(*form, QPoint(10, 10));
        const dxf::TAcadPoint b = worldAt(*form, QPoint(11, 10));
        QVERIFY(b.X > a.X);
        for (int step = 0; step < 200; ++step)
            QVERIFY(turnWheel(*form, QPoint(201, 149), true));
        QVERIFY(std::isfinite(form->g_cadw) && form->g_cadw > 0);
        QVERIFY(viewer::ViewUsable(form->view()));
    }

    // The thumbnail is loaded into the application's drawing store while the viewer has one of its
    // own. The redraw afterwards reads the viewer's store again, so a shared one would show the
    // "OTHER" circle instead of the two lines of the plan.
    void thumbnailBuiltMeanwhileLeavesTheViewerAlone()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const QImage shown = form->Image1->picture();
        const QStringList layers = layerItems(*form);

        QImage thumbnail(256, 256, QImage::Format_Indexed8);
        QVERIFY(app::makeDxfImage(app::drawingStore(),
                                  Drawing().layer("OTHER", 4).circle("OTHER", 5, 5, 100).write(dir, "other.dxf"),
                                  thumbnail, nullptr));
        form->RedrawView(true, false);

        QCOMPARE(form->Image1->picture(), shown);
        QCOMPARE(layerItems(*form), layers);
        QCOMPARE(form->store().DrawLines.size(), size_t(2));
    }

    // The 20000 lines make the load long enough for the bar to move through many values. The
    // window must be exposed first, because a hidden one gets no paint events.
    void progressBarIsRepaintedWhileLoading()
    {
        QTemporaryDir dir;
        Drawing big;
        for (int i = 0; i < 20000; ++i)
            big.line("0", i, 0, i, 100);
        const QString path = big.write(dir, "big.dxf");
        auto form = makeViewer();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        struct PaintWatch : QObject {
            QList<int> values;
            QProgressBar* bar = nullptr;
            // The value is noted at the moment of painting, which shows what the user could see
            // and not merely what was set. Returning false passes the event on, so the bar still
            // paints itself.
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    values << bar->value();
                return false;
            }
        } watch;
        watch.bar = form->ProgressBar1;
        form->ProgressBar1->installEventFilter(&watch);
        form->openDrawing(path);
        form->ProgressBar1->removeEventFilter(&watch);

        QSet<int> distinct(watch.values.begin(), watch.values.end());
        // At least ten different values must have been painted during openDrawing; a bar repainted
        // only before and after the load would give far fewer.
        QVERIFY2(distinct.size() >= 10, qPrintable(QString::number(distinct.size())));
        QCOMPARE(form->store().DrawLines.size(), size_t(20000));
    }
};

// The macro supplies main with a QApplication, which the widgets need. The class is declared in a
// source file, so its moc output has to be included below it.
QTEST_MAIN(ViewerWindowTest)
#include "zoomer_view_qtest.moc"
