// The main window grown by the user, its grid driven by the keyboard, and
// fine wheel steps over the grid, through the real window.
#include "app/cadinsertion.h"
#include "support/cadsimhost.h"
#include "support/mainwindowfixture.h"

#include <QApplication>
#include <QDir>
#include <QMutex>
#include <QWheelEvent>
#include <QtTest>

namespace {

// The main window over lib, shown and active (null when it never became active).
std::unique_ptr<MainWindow> openActive(TopFolderLibrary& lib)
{
    auto form = lib.open();
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        return nullptr;
    return form;
}

// Sends a wheel turn of delta steps to the centre of widget.
void turnWheel(QWidget* widget, int delta)
{
    const QPointF local = QRectF(widget->rect()).center();
    QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

// True when the window shows the frame's red at the slot's top-left corner.
bool framed(MainWindow& form, int slot)
{
    const QImage shot = form.grab().toImage();
    const QWidget* panel = ui(form).slotPanels[slot];
    const QPoint corner = panel->mapTo(&form, QPoint(0, 0));
    const QPoint midLeft = panel->mapTo(&form, QPoint(0, panel->height() / 2));
    const qreal ratio = shot.devicePixelRatio();
    return shot.pixelColor(corner * ratio) == QColor(Qt::red)
           && shot.pixelColor(midLeft * ratio) == QColor(Qt::red);
}

int framedSlots(MainWindow& form)
{
    int count = 0;
    for (int i = 0; i < MainWindow::kSlotCount; ++i)
        count += framed(form, i) ? 1 : 0;
    return count;
}

} // namespace

class MainWindowKeys : public QObject {
    Q_OBJECT
private slots:
    void theSlotsAndPicturesFollowTheWindowSize_data();
    void theSlotsAndPicturesFollowTheWindowSize();
    void fineWheelStepsAddUpToAPage_data();
    void fineWheelStepsAddUpToAPage();
    void aClickGivesTheGridTheKeys();
    void pageKeysPageTheGrid_data();
    void pageKeysPageTheGrid();
    void arrowKeysMoveTheFramedSlot();
    void arrowKeysCrossThePageEnds();
    void enterInsertsTheFramedDrawing();
    void f5ReadsTheFoldersAgain();
};

// The 6 × 5 slots share the window's grid, never smaller than designed; the
// pictures are made at the slots' new size; the settings keep the size.
void MainWindowKeys::theSlotsAndPicturesFollowTheWindowSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("designed") << QSize(274, 316);
    QTest::newRow("one narrower, one taller") << QSize(273, 317);
    QTest::newRow("wider only") << QSize(500, 316);
    QTest::newRow("taller only") << QSize(274, 700);
    QTest::newRow("1600 x 1000") << QSize(1600, 1000);
}

void MainWindowKeys::theSlotsAndPicturesFollowTheWindowSize()
{
    QFETCH(QSize, size);
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 31);
    {
        auto form = openActive(lib);
        QVERIFY(form);
        QMutex mutex;
        QList<QSize> asked;
        form->browser().setPictureSource([&](const QString&, QSize at, bool) {
            QMutexLocker lock(&mutex);
            asked.append(at);
            QImage picture(at, QImage::Format_RGB32);
            picture.fill(Qt::white);
            return picture;
        });
        form->resize(size);
        QTRY_COMPARE(form->size(), size);
        QCOMPARE(ui(*form).bottomPanel->geometry().bottom(), size.height() - 1);

        const QSize slot = ui(*form).slotPanels[0]->size();
        QVERIFY(slot.width() >= MainWindow::kSlotSize && slot.height() >= MainWindow::kSlotSize);
        for (int i = 0; i < MainWindow::kSlotCount; ++i) {
            QCOMPARE(ui(*form).slotPanels[i]->size(), slot);
            QCOMPARE(ui(*form).slotImages[i]->size(), slot - QSize(2, 2));
        }
        // Side by side and one under the other, filling the grid up to less
        // than a slot's share of a pixel per column and row.
        QCOMPARE(ui(*form).slotPanels[1]->x(), ui(*form).slotPanels[0]->geometry().right() + 1);
        QCOMPARE(ui(*form).slotPanels[6]->y(), ui(*form).slotPanels[0]->geometry().bottom() + 1);
        const QRect last = ui(*form).slotPanels[29]->geometry();
        const int grid = ui(*form).gridPanel->height();
        if (slot.width() > MainWindow::kSlotSize)
            QVERIFY(size.width() - last.right() - 1 <= 2 + MainWindow::kColumns);
        if (slot.height() > MainWindow::kSlotSize)
            QVERIFY(grid - last.bottom() - 1 <= MainWindow::kRows);

        // The page's pictures again at the new size, once the resizing rests.
        if (slot != QSize(MainWindow::kSlotSize, MainWindow::kSlotSize)) {
            QTRY_COMPARE(ui(*form).slotImages[0]->picture().size(), ui(*form).slotImages[0]->size());
            QVERIFY(waitForBrowser(*form));
            QMutexLocker lock(&mutex);
            QCOMPARE(asked.size(), MainWindow::kSlotCount);
            QCOMPARE(asked.last(), ui(*form).slotImages[0]->size());
        }
        QVERIFY(form->close());
    }
    QCOMPARE(storedSetting("Form", "Width"), QString::number(size.width()));
    QCOMPARE(storedSetting("Form", "Height"), QString::number(size.height()));
    auto again = makeMainWindow();
    QCOMPARE(again->size(), size);
    QCOMPARE(again->browser().slotSize(), ui(*again).slotImages[0]->size());
}

// Steps of 30 or 40 (a touchpad, a fine-step wheel) add up to a notch of
// 120 for a page; a turn the other way starts again from nothing.
void MainWindowKeys::fineWheelStepsAddUpToAPage_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QString>("page");
    QTest::newRow("three 30s: not yet") << QList<int>{-30, -30, -30} << QStringLiteral("1 / 3");
    QTest::newRow("four 30s: a page") << QList<int>{-30, -30, -30, -30} << QStringLiteral("2 / 3");
    QTest::newRow("three 40s: a page") << QList<int>{-40, -40, -40} << QStringLiteral("2 / 3");
    QTest::newRow("six 40s: two pages") << QList<int>{-40, -40, -40, -40, -40, -40}
                                        << QStringLiteral("3 / 3");
    QTest::newRow("one notch") << QList<int>{-120} << QStringLiteral("2 / 3");
    QTest::newRow("back by 40s after a notch") << QList<int>{-120, 40, 40, 40} << QStringLiteral("1 / 3");
    QTest::newRow("a turn back starts again")
        << QList<int>{-120, -40, -40, 40, 40} << QStringLiteral("2 / 3");
    QTest::newRow("the rest is dropped on a turn back")
        << QList<int>{-120, -40, -40, 40, 40, 40} << QStringLiteral("1 / 3");
}

void MainWindowKeys::fineWheelStepsAddUpToAPage()
{
    QFETCH(QList<int>, steps);
    QFETCH(QString, page);
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 61);
    auto form = openActive(lib);
    QVERIFY(form);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 3"));
    for (int delta : steps)
        turnWheel(ui(*form).slotImages[7], delta);
    QCOMPARE(ui(*form).pageLabel->text(), page);
}

void MainWindowKeys::aClickGivesTheGridTheKeys()
{
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 61);
    auto form = openActive(lib);
    QVERIFY(form);
    ui(*form).topFolderList->setFocus();
    QTest::mouseClick(ui(*form).slotImages[3], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(QApplication::focusWidget(), ui(*form).gridPanel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 3"));
    QCOMPARE(ui(*form).topFolderList->currentIndex(), 0);  // the keys went to the grid only
}

void MainWindowKeys::pageKeysPageTheGrid_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("down to the end and past it")
        << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown}
        << QStringList{"2 / 3", "3 / 3", "3 / 3"};
    QTest::newRow("up from the start")
        << QList<int>{Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_PageUp}
        << QStringList{"1 / 3", "2 / 3", "1 / 3"};
    QTest::newRow("end and home")
        << QList<int>{Qt::Key_End, Qt::Key_End, Qt::Key_Home, Qt::Key_Home}
        << QStringList{"3 / 3", "3 / 3", "1 / 3", "1 / 3"};
}

void MainWindowKeys::pageKeysPageTheGrid()
{
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, pages);
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 61);
    auto form = openActive(lib);
    QVERIFY(form);
    ui(*form).gridPanel->setFocus();
    QStringList shown;
    for (int key : keys) {
        QTest::keyClick(ui(*form).gridPanel, Qt::Key(key));
        shown.append(ui(*form).pageLabel->text());
    }
    QCOMPARE(shown, pages);
    // Each page's drawings are in the slots.
    const int top = (pages.last().section(u' ', 0, 0).toInt() - 1) * 30;
    QCOMPARE(ui(*form).slotImages[0]->hint(), QStringLiteral("d%1.dwg").arg(top + 1, 3, 10, QLatin1Char('0')));
}

// The arrow keys move a frame from slot to slot; its drawing becomes the
// current one and the status line shows its description.
void MainWindowKeys::arrowKeysMoveTheFramedSlot()
{
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 20);
    QVERIFY(writeFixtureFile(lib.at(QStringLiteral("KestrelHint.txt")), "d009,Gate valve 25A\n"));
    auto form = openActive(lib);
    QVERIFY(form);
    ui(*form).gridPanel->setFocus();
    QCOMPARE(framedSlots(*form), 0);

    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Right);  // the first key frames the first slot
    QCOMPARE(form->keySlot(), 0);
    QVERIFY(framed(*form, 0));
    for (int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(ui(*form).gridPanel, Qt::Key(key));
    QCOMPARE(form->keySlot(), 8);
    QCOMPARE(framedSlots(*form), 1);
    QVERIFY(framed(*form, 8));
    QCOMPARE(form->browser().currentDrawing(), 8);
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("d009.dwg"));
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("Gate valve 25A"));

    // No drawing below or beyond the last: the frame stays.
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Down);
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Down);
    QCOMPARE(form->keySlot(), 14);
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Down);
    QCOMPARE(form->keySlot(), 14);
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_End);
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Right);
    QCOMPARE(form->keySlot(), 19);
    QVERIFY(ui(*form).statusLine->text().endsWith(QStringLiteral("d020.dwg")));  // no description: time and name
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Up);
    QCOMPARE(form->keySlot(), 13);
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Home);
    QCOMPARE(form->keySlot(), 0);
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Left);
    QCOMPARE(form->keySlot(), 0);

    // The frame follows the slot when the window grows.
    form->resize(600, 500);
    QTRY_COMPARE(form->size(), QSize(600, 500));
    QCOMPARE(framedSlots(*form), 1);
    QVERIFY(framed(*form, 0));

    // Another folder's list: no slot framed.
    form->browser().refresh();
    QCOMPARE(form->keySlot(), -1);
    QCOMPARE(framedSlots(*form), 0);

    // Without a frame, the first arrow key frames the slot pointed at.
    movePointerOverSlot(*form, 4);
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Down);
    QCOMPARE(form->keySlot(), 4);
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Down);
    QCOMPARE(form->keySlot(), 10);
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("d011.dwg"));
}

void MainWindowKeys::arrowKeysCrossThePageEnds()
{
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 40);
    auto form = openActive(lib);
    QVERIFY(form);
    ui(*form).gridPanel->setFocus();
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Right);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(ui(*form).gridPanel, Qt::Key_Down);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(ui(*form).gridPanel, Qt::Key_Right);
    QCOMPARE(form->keySlot(), 29);
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Right);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
    QCOMPARE(form->keySlot(), 0);
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("d031.dwg"));
    QVERIFY(framed(*form, 0));
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Up);  // from the second page's first row to the first page
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 2"));
    QCOMPARE(form->keySlot(), 24);
    // Page Down keeps the frame's place, or takes the last drawing when the
    // next page has none there.
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_PageDown);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
    QCOMPARE(form->keySlot(), 9);
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("d040.dwg"));
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_PageUp);
    QCOMPARE(form->keySlot(), 9);
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("d010.dwg"));
}

// Enter inserts the framed drawing into the CAD, as a double-click does.
void MainWindowKeys::enterInsertsTheFramedDrawing()
{
    CadSimHost cad(QStringLiteral("nanocad"), {QStringLiteral("--placement"), QStringLiteral("place")});
    QVERIFY(cad.started());
    TopFolderLibrary lib;
    makeDrawings(lib.top(), 5);
    auto form = openActive(lib);
    QVERIFY(form);
    ui(*form).gridPanel->setFocus();
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Return);  // nothing framed: nothing inserted
    QVERIFY(!form->cadInsertion()->busy());
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_End);
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Left);
    QTest::keyClick(ui(*form).gridPanel, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return !form->cadInsertion()->busy(); }, 60000));

    const QList<QJsonArray> inserts = cad.argsOf(QStringLiteral("InsertBlock"));
    QCOMPARE(inserts.size(), 1);
    QCOMPARE(inserts.at(0).at(1).toString(), lib.at(QStringLiteral("d004.dwg")));
    QVERIFY(lib.dialogs.records().isEmpty());
}

// F5 reads the tree again: a new folder and a new drawing appear, the folder
// and the drawing shown stay shown.
void MainWindowKeys::f5ReadsTheFoldersAgain()
{
    TopFolderLibrary lib;
    makeDrawings(lib.at(QStringLiteral("A")), 1, QStringLiteral("a"));
    makeDrawings(lib.at(QStringLiteral("C")), 35, QStringLiteral("c"));
    auto form = openActive(lib);
    QVERIFY(form);
    QCOMPARE(comboItems(ui(*form).folderList), (QStringList{"A", "C"}));
    chooseFolder(*form, 1);
    QVERIFY(waitForBrowser(*form));
    ui(*form).gridPanel->setFocus();
    for (int key : {Qt::Key_End, Qt::Key_Left, Qt::Key_Left})
        QTest::keyClick(ui(*form).gridPanel, Qt::Key(key));
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("c033.dwg"));

    makeDrawings(lib.at(QStringLiteral("B")), 1, QStringLiteral("b"));
    QVERIFY(writeFixtureFile(lib.at(QStringLiteral("C/c000.dwg"))));
    QTest::keyClick(form.get(), Qt::Key_F5);
    QVERIFY(waitForBrowser(*form));
    QCOMPARE(comboItems(ui(*form).folderList), (QStringList{"A", "B", "C"}));
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("C"));
    QCOMPARE(form->browser().drawings().size(), 36);
    QCOMPARE(form->browser().drawings().first(), QStringLiteral("c000.dwg"));
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("c033.dwg"));
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));

    // A folder gone: the first folder is shown.
    QVERIFY(QDir(lib.at(QStringLiteral("C"))).removeRecursively());
    QTest::keyClick(form.get(), Qt::Key_F5);
    QVERIFY(waitForBrowser(*form));
    QCOMPARE(comboItems(ui(*form).folderList), (QStringList{"A", "B"}));
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("A"));
    QCOMPARE(ui(*form).drawingList->currentText(), QStringLiteral("a001.dwg"));
}

QTEST_MAIN(MainWindowKeys)
#include "mainwindow_keys_qtest.moc"
