// The main window's place on the screen: Left and Top of the settings file
// come back exactly at the next start, whatever dialogs were open. Run on
// the offscreen platform and, by run-with-wm, under a window manager that
// frames the window with a border and a title bar.
#include "support/mainwindowfixture.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>
#include <QGuiApplication>
#include <QtTest>

class MainWindowFrame : public QObject {
    Q_OBJECT
private slots:
    void placeSurvivesTheFolderDialogRunAfterRun();
    void theFramedWindowGrowsAndKeepsItsSize();
};

namespace {

bool underWindowManager() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Shows the window and waits until it stands where it was placed, framed
// when a window manager runs.
void showPlaced(MainWindow& form)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (underWindowManager())
        QTRY_VERIFY(form.geometry().top() > form.frameGeometry().top());
}

// Cancels every modal dialog that opens while it lives.
class DialogCanceller {
public:
    DialogCanceller()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++cancelled;
                dialog->reject();
            }
        });
        m_timer.start(20);
    }
    int cancelled = 0;

private:
    QTimer m_timer;
};

} // namespace

void MainWindowFrame::placeSurvivesTheFolderDialogRunAfterRun()
{
    ProgramHome home;
    writeSettingsFile("[Form]\nLeft=292\nTop=272\n");
    DialogCanceller canceller;
    for (int run = 1; run <= 3; ++run) {
        auto form = makeMainWindow();
        showPlaced(*form);
        QTRY_COMPARE(form->pos(), QPoint(292, 272));
        const WId nativeWindow = form->winId();

        QTest::mouseClick(ui(*form).addTopFolderButton, Qt::LeftButton);  // the real folder dialog, cancelled
        QCOMPARE(canceller.cancelled, run);
        QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(form->winId(), nativeWindow);  // the same window, not a new one
        QVERIFY(form->isVisible());

        QVERIFY(form->close());
        QCOMPARE(storedSetting("Form", "Left"), QStringLiteral("292"));
        QCOMPARE(storedSetting("Form", "Top"), QStringLiteral("272"));
    }
}

// The window's size is not fixed: resized as a window manager does when an
// edge is dragged, its slots grow with it and the size comes back next time.
void MainWindowFrame::theFramedWindowGrowsAndKeepsItsSize()
{
    ProgramHome home;
    writeSettingsFile("[Form]\nLeft=40\nTop=40\n");
    const QSize grown(700, 600);
    {
        auto form = makeMainWindow();
        showPlaced(*form);
        QVERIFY(form->minimumSize() != form->maximumSize());
        form->windowHandle()->resize(grown);
        QTRY_COMPARE(form->size(), grown);
        QTRY_VERIFY(ui(*form).slotPanels[29]->geometry().right() >= grown.width() - 1 - 2 - MainWindow::kColumns);
        QVERIFY(ui(*form).slotPanels[0]->width() > MainWindow::kSlotSize);
        QTRY_COMPARE(form->browser().slotSize(), ui(*form).slotImages[0]->size());
        QVERIFY(form->close());
    }
    QCOMPARE(storedSetting("Form", "Width"), QString::number(grown.width()));
    QCOMPARE(storedSetting("Form", "Height"), QString::number(grown.height()));
    auto again = makeMainWindow();
    showPlaced(*again);
    QTRY_COMPARE(again->size(), grown);
}

QTEST_MAIN(MainWindowFrame)
#include "mainwindow_frame_qtest.moc"
