// The viewer window, driven through real events: opening drawings (fit,
// status, caption, layer list, refusals), the wheel, the rubber-band
// gestures, the middle-button pan, the crosshair, and the drawing store that
// the window keeps for itself.
#include "dxf/loaddrawing.h"
#include "dxf/render.h"
#include "library/dxfimage.h"
#include "drawingfixture.h"
#include "largedrawing.h"
#include "support/memorylimit.h"
#include "support/scripteddialogs.h"
#include "viewerfixture.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "../bench/gen/hostilegen.h"

using namespace viewertest;

namespace {

constexpr platform::TColor kAqua = 0xFFFF00;

QStringList layerItems(const ViewerWindow& form)
{
    QStringList items;
    for (int i = 0; i < form.layerList()->count(); ++i) {
        const QListWidgetItem* item = form.layerList()->item(i);
        items << item->text() + (item->checkState() == Qt::Checked ? "+" : "-");
    }
    return items;
}

// A picture that is black inside an aqua border.
bool blankWithBorder(const QImage& picture)
{
    return !picture.isNull() && platform::fromQRgb(picture.pixel(0, 0)) == kAqua
        && platform::fromQRgb(picture.pixel(picture.width() - 1, picture.height() - 1)) == kAqua
        && litPixels(picture) == 0;
}

// Pixels of a pan preview that are not the picture before moved by offset
// inside a black picture in the aqua frame; the crosshair's lines at the
// pointer are left out.
int pixelsNotMoved(const QImage& preview, const QImage& before, QPoint offset, QPoint pointer)
{
    if (preview.size() != before.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < preview.height(); ++y) {
        for (int x = 0; x < preview.width(); ++x) {
            if (x == pointer.x() - 1 || y == pointer.y() - 1)
                continue;
            const QPoint source = QPoint(x, y) - offset;
            const bool frame =
                x == 0 || y == 0 || x == preview.width() - 1 || y == preview.height() - 1;
            const bool covered = source.x() >= 1 && source.y() >= 1
                && source.x() < before.width() - 1 && source.y() < before.height() - 1;
            const platform::TColor expected = frame ? kAqua
                : covered ? platform::fromQRgb(before.pixel(source)) : platform::clBlack;
            differing += platform::fromQRgb(preview.pixel(x, y)) != expected ? 1 : 0;
        }
    }
    return differing;
}

void expectSameView(const ViewerWindow& form, const viewer::ViewFields& view)
{
    QVERIFY(qAbs(double(form.viewState().view().center.X - view.center.X)) < 1e-9);
    QVERIFY(qAbs(double(form.viewState().view().center.Y - view.center.Y)) < 1e-9);
    QVERIFY(qAbs(form.viewState().view().width - view.width) < 1e-9);
    QVERIFY(qAbs(form.viewState().view().height - view.height) < 1e-9);
}

QImage inside(const QImage& picture)
{
    return picture.copy(1, 1, picture.width() - 2, picture.height() - 2);
}

// Two lines and a circle on three layers, 200 x 100.
Drawing plan()
{
    return Drawing()
        .layer("WALL", 1)
        .layer("axis", 3)
        .layer("Hidden", -5)
        .line("WALL", 0, 0, 200, 100)
        .line("axis", 0, 100, 200, 0)
        .circle("Hidden", 100, 50, 10);
}

} // namespace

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
        QVERIFY2(form->statusLine()->text().startsWith("dX=200.00, dY=100.00 ("), qPrintable(form->statusLine()->text()));
        QVERIFY(form->statusLine()->text().endsWith("sec)"));
        QCOMPARE(layerItems(*form), (QStringList{"0+", "axis+", "Hidden-", "WALL+"}));
        const QImage picture = form->image()->picture();
        QCOMPARE(picture.size(), QSize(kImageWidth, kImageHeight));
        QCOMPARE(platform::fromQRgb(picture.pixel(0, 0)), kAqua);
        // The fitted drawing spans 95 % of the image width, centred.
        const QPoint left = pixelOf(*form, 0, 0), right = pixelOf(*form, 200, 100);
        QCOMPARE(right.x() - left.x(), qRound(kImageWidth * 0.95));
        QCOMPARE(picture.pixel(kImageWidth / 2, kImageHeight / 2) & 0xFFFFFF, 0x00FF00u);
        QVERIFY(dialogs.records().isEmpty());
    }

    void refusedFilesShowABlankPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("status");
        QTest::newRow("DWG under a .dxf name")
            << "drawing.dxf" << QByteArray("AC1032\0\0\0\0\0\0\0\0", 14) << "AutoCAD Binary DXF";
        QTest::newRow("binary DXF") << "binary.dxf"
                                    << QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22)
                                    << "AutoCAD Binary DXF";
        QTest::newRow("not a .dxf name") << "plan.txt" << QByteArray(plan().bytes().c_str()) << "";
        QTest::newRow("missing file") << "" << QByteArray() << "";
    }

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
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }

        QVERIFY(openAndWait(*form, path));

        QCOMPARE(form->windowTitle(), QFileInfo(path).fileName());
        QCOMPARE(form->statusLine()->text(), status);
        QCOMPARE(form->layerList()->count(), 0);
        QVERIFY(blankWithBorder(form->image()->picture()));
        QVERIFY(turnWheel(*form, QPoint(200, 150), true));
        QCOMPARE(litPixels(form->image()->picture()), 0);
        QVERIFY(dialogs.records().isEmpty());
    }

    void readErrorIsReportedAndWhatWasReadIsShown()
    {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        auto form = makeViewer();
        QByteArray bytes = QByteArray::fromStdString(
            Drawing().layer("A", 1).line("A", 0, 0, 50, 20).line("A", 0, 20, 50, 0).bytes());
        const int second = bytes.lastIndexOf("LINE");
        bytes.insert(bytes.indexOf("\n10\n", second) + 1, "62\nabc\n");
        QFile file(dir.filePath("bad.dxf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        QVERIFY(openAndShow(*form, file.fileName()));

        QCOMPARE(dialogs.records().size(), 1);
        QCOMPARE(dialogs.records().front().title, QStringLiteral("DxfReport"));
        QVERIFY(!form->store().DrawLines.empty());
        QCOMPARE(form->windowTitle(), QStringLiteral("bad.dxf ( 50 x 20 )"));
        QCOMPARE(layerItems(*form), (QStringList{"0+", "A+"}));
        QVERIFY(litPixels(form->image()->picture()) > 50);
    }

    void secondDrawingReplacesTheLayerListAndTheFit()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const QString second =
            Drawing().layer("ROAD", 2).line("ROAD", -10, -10, 30, 10).write(dir, "road.dxf");

        QVERIFY(openAndWait(*form, second));

        QCOMPARE(layerItems(*form), (QStringList{"0+", "ROAD+"}));
        expectSameView(*form, viewer::ViewFields{dxf::TAcadPoint{10, 0, 0}, 40, 20});
        QCOMPARE(form->windowTitle(), QStringLiteral("road.dxf ( 40 x 20 )"));
    }

    void emptyDrawingHasAZeroView()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing().layer("L", 1).write(dir, "empty.dxf")));

        QCOMPARE(form->windowTitle(), QStringLiteral("empty.dxf ( 0 x 0 )"));
        QVERIFY(form->statusLine()->text().startsWith("dX=0.00, dY=0.00 ("));
        QVERIFY(turnWheel(*form, QPoint(10, 10), false));
        drag(*form, Qt::LeftButton, QPoint(100, 100), QPoint(200, 200));
        QTest::mouseClick(form->image(), Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 50));
        QCOMPARE(form->viewState().view().width, 0.0);
        QCOMPARE(litPixels(form->image()->picture()), 0);
    }

    void wheelInThenOutReturnsTheViewAndKeepsThePointUnderTheCursor()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const viewer::ViewFields start = form->viewState().view();
        const QImage first = form->image()->picture();
        const QPoint cursor(123, 77);
        const dxf::TAcadPoint under = worldAt(*form, cursor);

        QVERIFY(turnWheel(*form, cursor, false));

        QCOMPARE(form->viewState().view().width, start.width / 2);
        const dxf::TAcadPoint still = worldAt(*form, cursor);
        QVERIFY(qAbs(double(still.X - under.X)) < 1e-9);
        QVERIFY(qAbs(double(still.Y - under.Y)) < 1e-9);
        hover(*form, cursor);
        QCOMPARE(form->statusLine()->text(),
                 viewer::PointerStatusText(kImageWidth * form->viewState().unit(),
                                           kImageHeight * form->viewState().unit(), double(under.X),
                                           double(under.Y)));

        QVERIFY(turnWheel(*form, cursor, true));
        expectSameView(*form, start);
        QCOMPARE(form->image()->picture(), first);
        // Outside the image the wheel is left to others.
        QVERIFY(!turnWheel(*form, QPoint(kImageWidth + 20, 10), true));
        expectSameView(*form, start);
    }

    void shortDragRecentres()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const viewer::ViewFields start = form->viewState().view();
        const dxf::TAcadPoint D = worldAt(*form, QPoint(100, 100));
        const dxf::TAcadPoint U = worldAt(*form, QPoint(110, 200));

        drag(*form, Qt::LeftButton, QPoint(100, 100), QPoint(110, 200));

        expectSameView(*form, viewer::ViewFields{
                                  dxf::TAcadPoint{(D.X + U.X) / 2, (D.Y + U.Y) / 2, 0},
                                  start.width, start.height});
        QCOMPARE(form->statusLine()->text(), viewer::SizeStatusText(kImageWidth * form->viewState().unit(),
                                                             kImageHeight * form->viewState().unit()));
    }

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
            QVERIFY(qAbs(form->viewState().view().width - double(U.X - D.X)) < 1e-9);
            QVERIFY(qAbs(form->viewState().view().height - double(D.Y - U.Y)) < 1e-9);
            views[i] = form->viewState().view();
            pictures[i] = form->image()->picture();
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
        const viewer::ViewFields fit = form->viewState().view();

        drag(*form, Qt::LeftButton, QPoint(300, 100), QPoint(200, 200)); // back: nothing before
        QCOMPARE(form->viewState().view().width, 0.0);
        QCOMPARE(litPixels(form->image()->picture()), 0);

        drag(*form, Qt::LeftButton, QPoint(100, 200), QPoint(300, 50)); // extents
        expectSameView(*form, fit);
        drag(*form, Qt::LeftButton, QPoint(300, 200), QPoint(100, 50)); // zoom out
        QCOMPARE(form->viewState().view().width, fit.width * 2);
        drag(*form, Qt::LeftButton, QPoint(300, 100), QPoint(200, 200)); // back
        expectSameView(*form, fit);
        drag(*form, Qt::LeftButton, QPoint(300, 100), QPoint(200, 200)); // back again: the same
        expectSameView(*form, fit);
    }

    void middleButtonPanMovesByTheDragAsItsPreviewShowed()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing().circle("0", 0, 0, 40).write(dir, "c.dxf")));
        const QPoint from(200, 150), to(260, 110);
        const QPoint offset = to - from;
        const dxf::TAcadPoint grabbed = worldAt(*form, from);
        const QImage before = form->image()->picture().copy();

        hover(*form, from); // a crosshair on the picture the drag begins on
        QTest::mousePress(form->image(), Qt::MiddleButton, Qt::NoModifier, from);
        QTest::mouseMove(form->image(), to);
        const QImage preview = form->image()->picture().copy();
        QTest::mouseRelease(form->image(), Qt::MiddleButton, Qt::NoModifier, to);

        const dxf::TAcadPoint now = worldAt(*form, to);
        QVERIFY(qAbs(double(now.X - grabbed.X)) < 1e-9);
        QVERIFY(qAbs(double(now.Y - grabbed.Y)) < 1e-9);
        // The preview is the picture before the drag, its frame and the
        // crosshair left out, moved by the drag; the strips it leaves are
        // black, and the new crosshair is on it.
        QVERIFY(litPixels(before) > 100);
        QCOMPARE(pixelsNotMoved(preview, before, offset, to), 0);
        QCOMPARE(platform::fromQRgb(preview.pixel(to.x() - 1, 5)), platform::TColor(0x008000));
        // The release draws the drawing afresh at the new view: as a new
        // window opened on that view draws it.
        const QImage final = form->image()->picture().copy();
        form->redrawView();
        QCOMPARE(final, form->image()->picture());
        QVERIFY(litPixels(final) > 100);
    }

    // A wheel step during the drag draws the new view; the moves after it
    // move that picture, never the one the drag began on.
    void panPreviewAfterAWheelStepMovesTheNewPicture()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const QPoint from(200, 150), to(230, 130), later(250, 170);

        QTest::mousePress(form->image(), Qt::MiddleButton, Qt::NoModifier, from);
        QTest::mouseMove(form->image(), to);
        const QImage first = form->image()->picture().copy();
        QVERIFY(turnWheel(*form, to, false));
        const QImage zoomed = form->image()->picture().copy();
        QVERIFY(zoomed != first);
        QTest::mouseMove(form->image(), later);
        const QImage preview = form->image()->picture().copy();
        QTest::mouseRelease(form->image(), Qt::MiddleButton, Qt::NoModifier, later);

        QVERIFY(litPixels(zoomed) > 100);
        QCOMPARE(pixelsNotMoved(preview, zoomed, later - from, later), 0);
        QVERIFY(pixelsNotMoved(preview, first, later - to, later) > 0);
    }

    // The draw index of a large drawing is made beside the window after
    // loading; one made for the drawing shown before never serves the next,
    // and a zoomed view through the new one draws what the renderer draws
    // on its own.
    void drawIndexMadeAfterLoadingServesItsOwnDrawing()
    {
        QTemporaryDir dir;
        Drawing first, second;
        for (int i = 0; i < 5000; ++i) {
            first.line("0", i, 0, i, 10, 1 + i % 7);
            const double a = i * 0.0013;
            second.line("0", 500 * std::cos(a), 500 * std::sin(a), 20 * std::cos(3 * a),
                        20 * std::sin(5 * a), 1 + i % 9);
        }
        const QString firstPath = first.write(dir, "first.dxf");
        const QString secondPath = second.write(dir, "second.dxf");
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, firstPath));
        QTRY_VERIFY(form->store().drawIndex.matches(form->store()));

        bool indexAtHandover = true;
        QVERIFY(openAndWait(*form, secondPath,
                            [&] { indexAtHandover = form->store().drawIndex.matches(form->store()); }));
        QVERIFY(!indexAtHandover);
        QTRY_VERIFY(form->store().drawIndex.matches(form->store()));
        QVERIFY(turnWheel(*form, QPoint(250, 120), false));
        QVERIFY(turnWheel(*form, QPoint(250, 120), false));

        const QImage expected = drawnAlone(secondPath, *form);
        QVERIFY(litPixels(expected) > 1000);
        QCOMPARE(inside(form->image()->picture()), expected);
    }

    // A view drawn while the draw index is still being made does not wait
    // for it: the picture visits every record instead, with the renderer's
    // own pixels, and the index follows from its thread.
    void viewDrawnWhileTheIndexIsMadeDoesNotWaitForIt()
    {
        QTemporaryDir dir;
        Drawing drawing;
        for (int i = 0; i < 5000; ++i) {
            const double a = i * 0.0013;
            drawing.line("0", 500 * std::cos(a), 500 * std::sin(a), 20 * std::cos(3 * a),
                         20 * std::sin(5 * a), 1 + i % 9);
        }
        const QString path = drawing.write(dir, "spiral.dxf");
        auto form = makeViewer();
        // Right at the handover, before any event: the index cannot have arrived.
        bool turned = false, drawnHere = false, indexed = true;
        QImage picture;
        QVERIFY(openAndWait(*form, path, [&] {
            turned = turnWheel(*form, QPoint(250, 120), false);
            drawnHere = !form->pictureBeingDrawn();
            indexed = form->store().drawIndex.matches(form->store());
            picture = inside(form->image()->picture());
        }));
        QVERIFY(turned);
        QVERIFY(drawnHere);
        QVERIFY(!indexed);
        const QImage expected = drawnAlone(path, *form);
        QVERIFY(litPixels(expected) > 1000);
        QCOMPARE(picture, expected);
        QTRY_VERIFY(form->store().drawIndex.matches(form->store()));
    }

    // Opening a large drawing answers once it is read: caption, status line
    // and the framed picture at once, the drawing's own picture from the
    // background, the status line's time then taken again unless the line
    // says something else by then.
    void largeDrawingOpensBeforeItsFirstPictureIsDrawn()
    {
        QTemporaryDir dir;
        const QString path = writeLargeDrawing(dir);
        const QRegularExpression loadText(QStringLiteral(R"(^dX=\d+\.\d\d, dY=\d+\.\d\d \((\d+\.\d\d)sec\)$)"));
        for (const bool pointerMoves : {false, true}) {
            auto form = makeViewer();
            // Taken at the handover, before any event: the picture cannot have come.
            bool drawing = false;
            QString title, atOnceText, pointerText;
            QImage atOnceImage;
            QVERIFY(openAndWait(*form, path, [&] {
                drawing = form->pictureBeingDrawn();
                title = form->windowTitle();
                atOnceText = form->statusLine()->text();
                atOnceImage = form->image()->picture().copy();
                if (pointerMoves)
                    hover(*form, QPoint(70, 90));
                pointerText = form->statusLine()->text();
            }));
            QVERIFY(drawing);
            QCOMPARE(title, QStringLiteral("large.dxf ( 322 x 323 )"));
            const QRegularExpressionMatch atOnce = loadText.match(atOnceText);
            QVERIFY2(atOnce.hasMatch(), qPrintable(atOnceText));
            QCOMPARE(platform::fromQRgb(atOnceImage.pixel(0, 0)), kAqua);
            QCOMPARE(litPixels(inside(atOnceImage)), 0);
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));

            QTRY_VERIFY(!form->pictureBeingDrawn());
            const QImage expected = drawnAlone(path, *form, true);
            QVERIFY(litPixels(expected) > 1000);
            if (pointerMoves) {
                QCOMPARE(form->statusLine()->text(), pointerText);
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(form->image(), &leave);
            } else {
                const QRegularExpressionMatch shown = loadText.match(form->statusLine()->text());
                QVERIFY2(shown.hasMatch(), qPrintable(form->statusLine()->text()));
                QVERIFY(shown.captured(1).toDouble() >= atOnce.captured(1).toDouble());
            }
            QCOMPARE(inside(form->image()->picture()), expected);
        }
    }

    // A wheel step over a large drawing shows the picture before it, moved
    // and scaled, at once; the view's own picture follows from the
    // background, with the crosshair drawn meanwhile on it. Steps taken
    // before it is ready drop it: only the last view's picture is shown.
    void largeDrawingWheelStepShowsAPreviewThenItsOwnPicture()
    {
        QTemporaryDir dir;
        const QString path = writeLargeDrawing(dir);
        auto form = makeViewer();
        QVERIFY(openLargeAndShow(*form, path));
        QVERIFY(form->store().DrawLines.size() >= ViewerWindow::kBackgroundRecords);
        QVERIFY(!form->pictureBeingDrawn());
        const QImage whole = form->image()->picture().copy();
        const QPoint at(150, 100);

        QVERIFY(turnWheel(*form, at, false));
        QVERIFY(form->pictureBeingDrawn());
        const QImage preview = form->image()->picture().copy();
        QVERIFY(preview != whole);
        QCOMPARE(platform::fromQRgb(preview.pixel(0, 0)), kAqua);
        QVERIFY(litPixels(preview) > 1000);
        hover(*form, QPoint(70, 90));
        QTRY_VERIFY(!form->pictureBeingDrawn());
        const QImage expected = drawnAlone(path, *form);
        QVERIFY(litPixels(expected) > 1000);
        QVERIFY(form->crosshairShown());
        for (const int y : {5, 40, 150}) // the crosshair's column, in XOR over the picture
            QCOMPARE(form->image()->picture().pixel(69, y) & 0xFFFFFF,
                     (expected.pixel(68, y - 1) ^ 0x008000u) & 0xFFFFFF);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(form->image(), &leave);
        QCOMPARE(inside(form->image()->picture()), expected);

        for (int i = 0; i < 3; ++i)
            QVERIFY(turnWheel(*form, at + QPoint(10 * i, 0), i == 1));
        QTRY_VERIFY(!form->pictureBeingDrawn());
        QCOMPARE(inside(form->image()->picture()), drawnAlone(path, *form));
    }

    // The first step after opening does not wait for the draw index, still
    // in the making: its picture visits every record instead.
    void largeDrawingStepRightAfterOpeningLeavesTheIndexToItsThread()
    {
        QTemporaryDir dir;
        const QString path = writeLargeDrawing(dir);
        auto form = makeViewer();
        // Right at the handover, before any event: the index is not handed over.
        bool turned = false, drawing = false, indexed = true;
        QVERIFY(openAndWait(*form, path, [&] {
            turned = turnWheel(*form, QPoint(150, 100), false);
            drawing = form->pictureBeingDrawn();
            indexed = form->store().drawIndex.matches(form->store());
        }));
        QVERIFY(turned);
        QVERIFY(drawing);
        QVERIFY(!indexed);
        QTRY_VERIFY(!form->pictureBeingDrawn());
        QCOMPARE(inside(form->image()->picture()), drawnAlone(path, *form));
        QTRY_VERIFY(form->store().drawIndex.matches(form->store()));
    }

    // Released gestures over a large drawing show the picture before them,
    // without the crosshair and the band, moved to where the new view puts
    // it; the view's own picture follows from the background.
    void largeDrawingGesturesShowAPreviewThenTheirOwnPicture()
    {
        QTemporaryDir dir;
        const QString path = writeLargeDrawing(dir);
        auto form = makeViewer();
        QVERIFY(openLargeAndShow(*form, path));
        QVERIFY(turnWheel(*form, QPoint(150, 100), false));
        QTRY_VERIFY(!form->pictureBeingDrawn());

        // The offset a moved picture shows, when it is whole pixels.
        const auto offsetFrom = [&](const viewer::ViewFields& shown) {
            const QTransform move = form->viewState().pictureMove(shown);
            return QPoint(qRound(move.dx()), qRound(move.dy()));
        };
        struct Gesture {
            Qt::MouseButton button;
            QPoint from, to;
            bool moves; // the picture is only moved, not scaled
            bool noCull;
        };
        const Gesture gestures[] = {
            {Qt::MiddleButton, {120, 90}, {160, 70}, true, false},   // pan
            {Qt::LeftButton, {100, 100}, {106, 160}, true, false},   // recentre, band shown
            {Qt::LeftButton, {60, 50}, {200, 150}, false, false},    // window zoom
            {Qt::RightButton, {100, 150}, {200, 50}, false, true},   // extents
        };
        for (const Gesture& g : gestures) {
            const QImage before = form->image()->picture().copy();
            const viewer::ViewFields shown = form->viewState().view();
            QTest::mousePress(form->image(), g.button, Qt::NoModifier, g.from);
            hover(*form, g.to); // the drag's move: the window follows its own press
            QTest::mouseRelease(form->image(), g.button, Qt::NoModifier, g.to);
            QVERIFY(form->pictureBeingDrawn());
            const QImage preview = form->image()->picture().copy();
            QCOMPARE(platform::fromQRgb(preview.pixel(0, 0)), kAqua);
            if (g.moves)
                QCOMPARE(pixelsNotMoved(preview, before, offsetFrom(shown), QPoint(-9, -9)), 0);
            else
                QVERIFY(preview != before && litPixels(preview) > 100);
            QTRY_VERIFY(!form->pictureBeingDrawn());
            QCOMPARE(inside(form->image()->picture()), drawnAlone(path, *form, g.noCull));
        }
    }

    // A pan begun while a large drawing's picture is being drawn does not
    // wait for it: it moves the preview, then the picture once it comes.
    void largeDrawingPanDoesNotWaitForThePictureBeingDrawn()
    {
        QTemporaryDir dir;
        const QString path = writeLargeDrawing(dir);
        auto form = makeViewer();
        QVERIFY(openLargeAndShow(*form, path));
        QVERIFY(turnWheel(*form, QPoint(150, 100), false));
        const QPoint from(200, 150);
        const QPoint to(240, 120);
        QTest::mousePress(form->image(), Qt::MiddleButton, Qt::NoModifier, from);
        QVERIFY(form->pictureBeingDrawn());
        hover(*form, to); // the drag's move
        QTRY_VERIFY(!form->pictureBeingDrawn());
        QImage exact(kImageWidth, kImageHeight, QImage::Format_RGB32);
        QPainter(&exact).drawImage(1, 1, drawnAlone(path, *form));
        QCOMPARE(pixelsNotMoved(form->image()->picture(), exact, to - from, to), 0);

        QTest::mouseRelease(form->image(), Qt::MiddleButton, Qt::NoModifier, to);
        QTRY_VERIFY(!form->pictureBeingDrawn());
        QCOMPARE(inside(form->image()->picture()), drawnAlone(path, *form));
    }

    // So does a rubber band: drawn on the preview, it is drawn again on the
    // picture that comes, and the zoom it ends in is drawn as ever.
    void largeDrawingRubberBandDoesNotWaitForThePictureBeingDrawn()
    {
        QTemporaryDir dir;
        const QString path = writeLargeDrawing(dir);
        auto form = makeViewer();
        QVERIFY(openLargeAndShow(*form, path));
        QVERIFY(turnWheel(*form, QPoint(150, 100), false));
        const QPoint from(60, 50);
        const QPoint to(260, 190);
        QTest::mousePress(form->image(), Qt::LeftButton, Qt::NoModifier, from);
        QVERIFY(form->pictureBeingDrawn());
        hover(*form, to);
        QTRY_VERIFY(!form->pictureBeingDrawn());
        const QImage exact = drawnAlone(path, *form);
        const QImage shown = inside(form->image()->picture());
        // Only the band's edges (a pen 3 pixels wide) and the crosshair
        // differ. The band's corners, inside the frame: from and to - (1, 1).
        const QRect band(from - QPoint(1, 1), to - QPoint(2, 2));
        int onBand = 0;
        for (int y = 0; y < exact.height(); ++y) {
            for (int x = 0; x < exact.width(); ++x) {
                const bool edge = band.adjusted(-2, -2, 2, 2).contains(x, y)
                    && !band.adjusted(2, 2, -2, -2).contains(x, y);
                const bool crosshair = x == to.x() - 2 || y == to.y() - 2;
                if (shown.pixel(x, y) == exact.pixel(x, y))
                    continue;
                QVERIFY2(edge || crosshair, qPrintable(QString("%1,%2").arg(x).arg(y)));
                onBand += edge && !crosshair ? 1 : 0;
            }
        }
        QVERIFY(onBand > 200);

        QTest::mouseRelease(form->image(), Qt::LeftButton, Qt::NoModifier, to);
        QTRY_VERIFY(!form->pictureBeingDrawn());
        QCOMPARE(inside(form->image()->picture()), drawnAlone(path, *form));
    }

    // A resized image of a large drawing shows the picture before, in its
    // new place and scale, until its own is drawn.
    void largeDrawingResizedShowsThePictureBeforeUntilItsOwn()
    {
        QTemporaryDir dir;
        const QString path = writeLargeDrawing(dir);
        auto form = makeViewer();
        QVERIFY(openLargeAndShow(*form, path));
        hover(*form, QPoint(70, 90));
        const QSize sizes[] = {{kImageWidth - 90, kImageHeight + 40}, {kImageWidth, kImageHeight}};
        for (const QSize size : sizes) {
            form->image()->setFixedSize(size);
            QTRY_COMPARE(form->image()->picture().size(), size);
            QVERIFY(form->pictureBeingDrawn());
            QVERIFY(!form->crosshairShown());
            QCOMPARE(platform::fromQRgb(form->image()->picture().pixel(0, 0)), kAqua);
            QVERIFY(litPixels(form->image()->picture()) > 1000);
            QTRY_VERIFY(!form->pictureBeingDrawn());
            QCOMPARE(inside(form->image()->picture()), drawnAlone(path, *form));
        }
    }

    // Whatever works on the view's own picture (a pick, a layer click) gets
    // it at once when it was still being drawn; opening another drawing drops
    // it, and it never shows up later.
    void picturesBeingDrawnGiveWayToWhatComesNext()
    {
        QTemporaryDir dir;
        const QString path = writeLargeDrawing(dir);
        auto form = makeViewer();
        QVERIFY(openLargeAndShow(*form, path));

        QVERIFY(turnWheel(*form, QPoint(150, 100), false));
        QVERIFY(form->pictureBeingDrawn());
        QTest::mousePress(form->image(), Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 40));
        QVERIFY(!form->pictureBeingDrawn());
        QTest::mouseRelease(form->image(), Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 40));
        QCOMPARE(inside(form->image()->picture()), drawnAlone(path, *form)); // the pick's mark gone

        QVERIFY(turnWheel(*form, QPoint(150, 100), true));
        QVERIFY(form->pictureBeingDrawn());
        form->layerList()->item(0)->setCheckState(Qt::Unchecked);
        form->onLayerClicked(form->layerList()->item(0));
        QVERIFY(!form->pictureBeingDrawn());

        QVERIFY(turnWheel(*form, QPoint(150, 100), false));
        QVERIFY(form->pictureBeingDrawn());
        const QString small = plan().write(dir, "plan.dxf");
        form->openDrawing(small);
        QVERIFY(!form->pictureBeingDrawn());
        QTRY_COMPARE(form->windowTitle(), QStringLiteral("plan.dxf ( 200 x 100 )"));
        const QImage opened = form->image()->picture().copy();
        QTest::qWait(300); // a dropped picture would arrive meanwhile
        QCOMPARE(form->image()->picture(), opened);
        QCOMPARE(inside(opened), drawnAlone(small, *form));
    }

    void crosshairFollowsThePointerAndLeavesNothingBehind()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const QImage clean = form->image()->picture().copy();

        hover(*form, QPoint(50, 60));
        QCOMPARE(form->image()->picture().pixel(49, 5) & 0xFFFFFF, 0x008000u);
        hover(*form, QPoint(70, 90));
        QCOMPARE(form->image()->picture().pixel(49, 5), clean.pixel(49, 5));
        QCOMPARE(form->image()->picture().pixel(69, 5) & 0xFFFFFF, 0x008000u);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(form->image(), &leave);
        QCOMPARE(form->image()->picture(), clean);

        hover(*form, QPoint(70, 90));
        form->image()->setFixedSize(kImageWidth - 40, kImageHeight - 20);
        QTRY_COMPARE(form->image()->picture().size(), QSize(kImageWidth - 40, kImageHeight - 20));
        QVERIFY(!form->crosshairShown());
        for (int y = 1; y < form->image()->height() - 1; ++y)
            QVERIFY((form->image()->picture().pixel(69, y) & 0xFFFFFF) != 0x008000u);
    }

    void largeCircleThroughAZoomedInWindowIsDrawn()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, Drawing().circle("0", 0, 0, 1000).write(dir, "big.dxf")));
        const QPoint onCurve = pixelOf(*form, 1000, 0);
        for (int step = 0; step < 8; ++step)
            QVERIFY(turnWheel(*form, onCurve, false));
        // The window lies inside the circle's box, far from its centre.
        QVERIFY(form->viewState().view().width < 20);
        QVERIFY(litPixels(form->image()->picture()) > 50);
    }

    void extremeZoomStaysUsable()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        for (int step = 0; step < 200; ++step)
            QVERIFY(turnWheel(*form, QPoint(201, 149), false));
        QVERIFY(form->viewState().view().width > 0 && form->viewState().view().height > 0);
        QVERIFY(viewer::ViewUsable(form->viewState().view()));
        const dxf::TAcadPoint a = worldAt(*form, QPoint(10, 10));
        const dxf::TAcadPoint b = worldAt(*form, QPoint(11, 10));
        QVERIFY(b.X > a.X);
        for (int step = 0; step < 200; ++step)
            QVERIFY(turnWheel(*form, QPoint(201, 149), true));
        QVERIFY(std::isfinite(form->viewState().view().width) && form->viewState().view().width > 0);
        QVERIFY(viewer::ViewUsable(form->viewState().view()));
    }

    void thumbnailBuiltMeanwhileLeavesTheViewerAlone()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const QImage shown = form->image()->picture();
        const QStringList layers = layerItems(*form);

        QImage thumbnail(256, 256, QImage::Format_Indexed8);
        dxf::DxfStore thumbnailStore;
        QVERIFY(library::makeDxfImage(thumbnailStore,
                                  Drawing().layer("OTHER", 4).circle("OTHER", 5, 5, 100).write(dir, "other.dxf"),
                                  thumbnail, nullptr));
        form->redrawView(true, false);

        QCOMPARE(form->image()->picture(), shown);
        QCOMPARE(layerItems(*form), layers);
        QCOMPARE(form->store().DrawLines.size(), size_t(2));
    }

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
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    values << bar->value();
                return false;
            }
        } watch;
        watch.bar = form->progressBar();
        form->progressBar()->installEventFilter(&watch);
        QVERIFY(openAndWait(*form, path));
        form->progressBar()->removeEventFilter(&watch);

        QSet<int> distinct(watch.values.begin(), watch.values.end());
        QVERIFY2(distinct.size() >= 10, qPrintable(QString::number(distinct.size())));
        QCOMPARE(form->store().DrawLines.size(), size_t(20000));
    }
    // A touchpad's fine steps add up to one zoom step per notch of 120; an
    // event of two notches makes two steps.
    void fineWheelStepsAddUpToANotch()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const double fit = form->viewState().view().width;
        const QPoint cursor(150, 120);

        for (int step = 0; step < 3; ++step) {
            QVERIFY(turnWheelBy(*form, cursor, 30));
            QCOMPARE(form->viewState().view().width, fit);
        }
        QVERIFY(turnWheelBy(*form, cursor, 30));
        QCOMPARE(form->viewState().view().width, fit / 2);
        QVERIFY(turnWheelBy(*form, cursor, -240));
        QCOMPARE(form->viewState().view().width, fit * 2);
    }

    // Right after a wheel step the status line tells the new size, with the
    // drawing point under the pointer, which has not moved.
    void statusLineFollowsAWheelStepAtOnce()
    {
        QTemporaryDir dir;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        const QPoint cursor(123, 77);
        hover(*form, cursor);
        const dxf::TAcadPoint under = worldAt(*form, cursor);
        const QString before = form->statusLine()->text();

        QVERIFY(turnWheel(*form, cursor, false));

        const double unit = form->viewState().unit();
        QCOMPARE(form->statusLine()->text(),
                 viewer::PointerStatusText(kImageWidth * unit, kImageHeight * unit,
                                           double(under.X), double(under.Y)));
        QVERIFY(form->statusLine()->text() != before);
    }

    // After a load, good or bad, the progress bar is empty again.
    void progressBarIsEmptyAfterEveryLoad()
    {
        QTemporaryDir dir;
        Drawing big;
        for (int i = 0; i < 5000; ++i)
            big.line("0", i, 0, i, 100);
        QByteArray bad = QByteArray::fromStdString(big.bytes());
        bad.insert(bad.indexOf("\n10\n", bad.size() / 2) + 1, "62\nabc\n");
        QFile file(dir.filePath("bad.dxf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bad);
        file.close();
        ScriptedDialogs dialogs;
        auto form = makeViewer();
        const QString paths[] = {big.write(dir, "big.dxf"), file.fileName()};
        for (const QString& path : paths) {
            int largest = 0;
            QObject::connect(form->progressBar(), &QProgressBar::valueChanged, form.get(),
                             [&](int value) { largest = std::max(largest, value); });
            QVERIFY(openAndShow(*form, path));
            QVERIFY2(largest > 0, qPrintable(path)); // it did show the progress
            QCOMPARE(form->progressBar()->value(), 0);
            QObject::disconnect(form->progressBar(), nullptr, form.get(), nullptr);
        }
        QCOMPARE(dialogs.records().size(), 1); // the reader's report of the bad number
    }

    // A drawing that needs more memory than there is: the one report of the
    // loading, a blank picture without layers, and the next drawing opens.
    void outOfMemoryIsReportedAndTheViewerGoesOn()
    {
        if (!testmemory::addressSpaceCanBeLimited())
            QSKIP("the address sanitizer reserves more than the limit");
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        auto form = makeViewer();
        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));
        QFile nested(dir.filePath("nested.dxf"));
        QVERIFY(nested.open(QIODevice::WriteOnly));
        nested.write(benchgen::multiplyingInserts(300, 300, 300));
        nested.close();
        {
            const testmemory::AddressSpaceLimit limit(qint64(256) << 20);
            QVERIFY(openAndWait(*form, nested.fileName()));
        }

        QCOMPARE(dialogs.boxes(),
                 QStringList{QStringLiteral("DxfReport|nested.dxf\nメモリが足りないため図面を読み込めません．")});
        QCOMPARE(form->windowTitle(), QStringLiteral("nested.dxf"));
        QCOMPARE(form->layerList()->count(), 0);
        QVERIFY(blankWithBorder(form->image()->picture()));
        QCOMPARE(form->progressBar()->value(), 0);
        QVERIFY(form->store().DrawLines.empty());

        QVERIFY(openAndWait(*form, dir.filePath("plan.dxf")));
        QCOMPARE(form->windowTitle(), QStringLiteral("plan.dxf ( 200 x 100 )"));
        QVERIFY(litPixels(form->image()->picture()) > 100);
        QCOMPARE(dialogs.records().size(), 1);
    }

    // The main window stays on top of every window: the viewer opens beside
    // it, not under it.
    void opensBesideTheMainWindow()
    {
        QTemporaryDir dir;
        QWidget main(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        main.setGeometry(QRect(QPoint(0, 0), QSize(274, 316)));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto form = std::make_unique<ViewerWindow>();
        form->setMainWindow(&main);

        QVERIFY(openAndShow(*form, plan().write(dir, "plan.dxf")));

        QVERIFY2(!form->frameGeometry().intersects(main.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(form->x()).arg(form->y())
                                .arg(form->width()).arg(form->height())));
        QVERIFY(form->frameGeometry().left() > main.frameGeometry().right());
        QVERIFY(main.screen()->availableGeometry().contains(form->frameGeometry()));
        QVERIFY(litPixels(form->image()->picture()) > 100);
    }
};

QTEST_MAIN(ViewerWindowTest)
#include "viewerwindow_view_qtest.moc"
