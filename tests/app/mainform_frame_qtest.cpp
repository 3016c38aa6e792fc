// The main window's place on the screen: Left and Top of the settings file
// come back exactly at the next start, whatever dialogs were open. Run on
// the offscreen platform and, by run-with-wm, under a window manager that
// frames the window with a border and a title bar.
#include "support/mainformfixture.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QtTest>

class MainFormFrame : public QObject {
    Q_OBJECT
private slots:
    void placeSurvivesTheFolderDialogRunAfterRun();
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

void MainFormFrame::placeSurvivesTheFolderDialogRunAfterRun()
{
    ProgramHome home;
    writeSettingsFile("[Form]\nLeft=292\nTop=272\n");
    DialogCanceller canceller;
    for (int run = 1; run <= 3; ++run) {
        auto form = makeMainForm();
        showPlaced(*form);
        QTRY_COMPARE(form->pos(), QPoint(292, 272));
        const WId nativeWindow = form->winId();

        QTest::mouseClick(form->addTopFolderButton, Qt::LeftButton);  // the real folder dialog, cancelled
        QCOMPARE(canceller.cancelled, run);
        QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(form->winId(), nativeWindow);  // the same window, not a new one
        QVERIFY(form->isVisible());

        QVERIFY(form->close());
        QCOMPARE(storedSetting("Form", "Left"), QStringLiteral("292"));
        QCOMPARE(storedSetting("Form", "Top"), QStringLiteral("272"));
    }
}

QTEST_MAIN(MainFormFrame)
#include "mainform_frame_qtest.moc"
