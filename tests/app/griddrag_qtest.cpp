// Dragging a thumbnail out of the main window's grid: a press and a move on
// a slot holding a drawing starts a copy drag whose data is the drawing's
// file (text/uri-list) and whose picture is the slot's. The drag loop itself
// is the platform's; the test stands in for its starter.
#include "support/mainwindowfixture.h"
#include "platform/dragout.h"

#include <QApplication>
#include <QtTest>

namespace {

struct StartedDrag {
    QWidget* source = nullptr;
    QList<QUrl> urls;
    QStringList formats;
    QSize pixmapSize;
};

// A move with the left button held, at pos of the widget.
void dragMove(QWidget* widget, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

class GridDrag : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pressAndMoveDragsTheDrawingOut_data();
    void pressAndMoveDragsTheDrawingOut();
    void pointingAndClicksStartNoDrag();

private:
    std::unique_ptr<TopFolderLibrary> m_lib;
    std::unique_ptr<MainWindow> m_form;
    platform::DragStarter m_programStarter;
    QList<StartedDrag> m_drags;
};

void GridDrag::init()
{
    m_programStarter = platform::dragStarter();
    platform::dragStarter() = [this](QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& pixmap) {
        m_drags.append({source, data->urls(), data->formats(), pixmap.size()});
    };
    m_drags.clear();
    m_lib = std::make_unique<TopFolderLibrary>();
    for (const char* name : {"valve01.dwg", "仕切弁 #2.dwg"})
        QVERIFY(writeFixtureFile(m_lib->at(QString::fromUtf8(name))));
    m_form = m_lib->open();
    m_form->show();
}

void GridDrag::cleanup()
{
    m_form.reset();
    m_lib.reset();
    platform::dragStarter() = m_programStarter;
}

void GridDrag::pressAndMoveDragsTheDrawingOut_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("distance");  // in drag distances
    QTest::addColumn<QString>("dragged"); // the drawing, empty for no drag
    QTest::newRow("first slot, beyond the drag distance") << 0 << Qt::LeftButton << 2 << "valve01.dwg";
    QTest::newRow("Japanese name, exactly the drag distance") << 1 << Qt::LeftButton << 1
                                                              << QStringLiteral("仕切弁 #2.dwg");
    QTest::newRow("a move shorter than the drag distance") << 0 << Qt::LeftButton << 0 << "";
    QTest::newRow("empty slot") << 5 << Qt::LeftButton << 2 << "";
    QTest::newRow("right button") << 0 << Qt::RightButton << 2 << "";
}

void GridDrag::pressAndMoveDragsTheDrawingOut()
{
    QFETCH(int, slot);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, distance);
    QFETCH(QString, dragged);
    QWidget* image = ui(*m_form).slotImages[slot];
    const QPoint from(5, 5);
    const int step = QApplication::startDragDistance();
    const QPoint to = from + QPoint(distance > 0 ? distance * step : step - 1, 0);

    QTest::mousePress(image, button, Qt::NoModifier, from);
    dragMove(image, from + QPoint(1, 0), button);
    dragMove(image, to, button);
    if (distance > 0)
        dragMove(image, to + QPoint(step, 0), button);  // one press, one drag
    QTest::mouseRelease(image, button, Qt::NoModifier, to);

    if (dragged.isEmpty()) {
        QCOMPARE(m_drags.size(), 0);
        return;
    }
    QCOMPARE(m_drags.size(), 1);
    const StartedDrag& drag = m_drags.first();
    QCOMPARE(drag.source, image);
    QCOMPARE(drag.urls, QList<QUrl>{QUrl::fromLocalFile(m_lib->at(dragged))});
    QVERIFY(drag.formats.contains("text/uri-list"));
    QCOMPARE(drag.pixmapSize, ui(*m_form).slotImages[slot]->picture().size());
    QVERIFY(!drag.pixmapSize.isEmpty());
}

// The slot's pointing and clicks go on as before and drag nothing (the
// double-click's insertion runs through the same slot in the CAD tests).
void GridDrag::pointingAndClicksStartNoDrag()
{
    QWidget* image = ui(*m_form).slotImages[1];
    movePointerOverSlot(*m_form, 1);
    QCOMPARE(ui(*m_form).drawingList->currentText(), QStringLiteral("仕切弁 #2.dwg"));
    QTest::mouseClick(image, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(image, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    dragMove(image, QPoint(6, 5), Qt::NoButton);
    movePointerOverSlot(*m_form, 0);
    QCOMPARE(ui(*m_form).drawingList->currentText(), QStringLiteral("valve01.dwg"));
    QCOMPARE(m_drags.size(), 0);
    // A press on the slot and a drag from there still work afterwards.
    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    dragMove(image, QPoint(5, 5 + 2 * QApplication::startDragDistance()));
    QTest::mouseRelease(image, Qt::LeftButton);
    QCOMPARE(m_drags.size(), 1);
}

QTEST_MAIN(GridDrag)
#include "griddrag_qtest.moc"
