// The viewer window while its drawing is read beside it: shown and titled
// at once, the progress bar moving, events taken; a close ends the read, and
// a drawing opened meanwhile takes the place of the one being read.
#include "drawingfixture.h"
#include "largedrawing.h"
#include "support/scripteddialogs.h"
#include "viewerfixture.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace viewertest;

namespace {

constexpr int kSide = 500;

// A drawing that takes a while to read: a grid of kSide x kSide lines
// (about 40 MB).
QString writeSlowDrawing(const QTemporaryDir& dir)
{
    Drawing slow;
    slow.layer("grid", 2);
    const int side = kSide;
    for (int i = 0; i < side * side; ++i) {
        const double x = i % side;
        const double y = i / side;
        slow.line("grid", x, y, x + 0.8, y + 0.3, 1 + i % 7);
    }
    return slow.write(dir, "slow.dxf");
}

} // namespace

class ViewerReadingTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_slow;

private slots:
    void initTestCase()
    {
        m_slow = writeSlowDrawing(m_dir);
        QVERIFY(!m_slow.isEmpty());
    }

    // Right after the open the window is on screen under the file's name,
    // before anything is read; the bar moves while the window takes a wheel
    // turn; the drawing then comes, fitted and captioned.
    void windowShowsAtOnceAndTakesEventsWhileReading()
    {
        auto form = makeViewer();
        ReadWatch watch(*form);
        QSet<int> shown;
        QObject::connect(form->progressBar(), &QProgressBar::valueChanged, form.get(),
                         [&](int value) { shown.insert(value); });

        form->openDrawing(m_slow);

        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("slow.dxf"));
        QVERIFY(form->session().reading());
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->progressBar()->value() > 0 || watch.handedOver() > 0);
        QVERIFY(turnWheel(*form, QPoint(100, 100), false));
        QTRY_COMPARE(watch.handedOver(), 1);

        QVERIFY2(shown.size() >= 5, qPrintable(QString::number(shown.size())));
        QCOMPARE(form->progressBar()->value(), 0);
        QVERIFY2(form->windowTitle().startsWith(QStringLiteral("slow.dxf ( ")),
                 qPrintable(form->windowTitle()));
        QCOMPARE(form->store().DrawLines.size(), size_t(kSide * kSide));
        const dxf::DxfStore& s = form->store();
        QCOMPARE(form->viewState().view().width, double(s.ExtMax.X - s.ExtMin.X)); // fitted again
    }

    // A close while reading stops the read: the session's read ends
    // (stopped), nothing is handed over, and the window stays as it was
    // left; opening it again reads the drawing anew.
    void closeWhileReadingEndsTheRead()
    {
        auto form = makeViewer();
        ReadWatch watch(*form);
        form->openDrawing(m_slow);
        QVERIFY(form->session().reading());

        form->close();
        QVERIFY(!form->isVisible());

        QTRY_COMPARE(int(watch.outcomes.size()), 1);
        QCOMPARE(watch.stopped(), 1);
        QVERIFY(!form->session().reading());
        QVERIFY(form->store().DrawLines.empty());
        QCOMPARE(form->progressBar()->value(), 0);

        QVERIFY(openAndShow(*form, m_slow));
        QCOMPARE(form->store().DrawLines.size(), size_t(kSide * kSide));
    }

    // A drawing opened while another is read: the first read is stopped,
    // only the second drawing is shown, with its own layers and caption.
    void drawingOpenedWhileReadingReplacesIt()
    {
        QTemporaryDir dir;
        const QString small =
            Drawing().layer("ROAD", 2).line("ROAD", -10, -10, 30, 10).write(dir, "road.dxf");
        auto form = makeViewer();
        ReadWatch watch(*form);
        QStringList layersShown;
        QObject::connect(&form->session(), &viewer::DrawingSession::layersRead, form.get(),
                         [&](const dxf::DxfStore& layers) {
                             for (const dxf::TLayer& layer : layers.Layers)
                                 layersShown << layer.Name;
                         });
        form->openDrawing(m_slow);
        QVERIFY(form->session().reading());
        form->openDrawing(small);
        QCOMPARE(form->windowTitle(), QStringLiteral("road.dxf"));

        // Every read sends its end once: after both, nothing more can come.
        QTRY_COMPARE(int(watch.outcomes.size()), 2);
        QCOMPARE(watch.stopped(), 1);
        QCOMPARE(watch.handedOver(), 1);
        QCOMPARE(form->windowTitle(), QStringLiteral("road.dxf ( 40 x 20 )"));
        QCOMPARE(form->store().DrawLines.size(), size_t(1));
        QCOMPARE(form->layerList()->count(), 2);
        QVERIFY(!layersShown.contains(QStringLiteral("grid")));
        QVERIFY(litPixels(form->image()->picture()) > 10);
    }

    // The layer list comes once the drawing is read, before it is prepared;
    // a layer switched off meanwhile stays off in the drawing shown.
    void layerSwitchedOffWhilePreparingStaysOff()
    {
        QTemporaryDir dir;
        const QString path = Drawing()
                                 .layer("WALL", 1)
                                 .layer("axis", 3)
                                 .line("WALL", 0, 0, 200, 100)
                                 .line("axis", 0, 100, 200, 0)
                                 .write(dir, "plan.dxf");
        auto form = makeViewer();
        QObject::connect(&form->session(), &viewer::DrawingSession::layersRead, form.get(),
                         [&](const dxf::DxfStore&) {
                             const auto found = form->layerList()->findItems("WALL", Qt::MatchExactly);
                             QCOMPARE(found.size(), 1);
                             found.front()->setCheckState(Qt::Unchecked);
                             form->onLayerClicked(found.front());
                         });
        QVERIFY(openAndShow(*form, path));

        QVERIFY(!dxf::LayerVisible(form->store(), "WALL"));
        QVERIFY(dxf::LayerVisible(form->store(), "axis"));
        QCOMPARE(form->layerList()->findItems("WALL", Qt::MatchExactly).front()->checkState(),
                 Qt::Unchecked);
        QTRY_VERIFY(!form->layerFlashRunning());
        const QImage picture = form->image()->picture();
        int red = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                red += (picture.pixel(x, y) & 0xFFFFFF) == 0xFF0000u ? 1 : 0;
        QCOMPARE(red, 0);
        QVERIFY(litPixels(picture) > 100); // the green line
    }

    // The window goes while it reads, or while the drawing read is
    // prepared: its read is stopped, and nothing of it comes afterwards.
    void windowDestroyedWhileReading_data()
    {
        QTest::addColumn<bool>("preparing");
        QTest::newRow("reading") << false;
        QTest::newRow("preparing") << true;
    }

    void windowDestroyedWhileReading()
    {
        QFETCH(bool, preparing);
        auto form = makeViewer();
        bool read = false;
        QObject::connect(&form->session(), &viewer::DrawingSession::layersRead, form.get(),
                         [&](const dxf::DxfStore&) { read = true; });
        form->openDrawing(m_slow);
        QVERIFY(form->session().reading());
        if (preparing)
            QTRY_VERIFY_WITH_TIMEOUT(read, 60000);
        form.reset();
    }
};

QTEST_MAIN(ViewerReadingTest)
#include "viewerwindow_reading_qtest.moc"
