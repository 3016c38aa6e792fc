// Pictures made in the background, seen through the main window: a drawing
// without a preview in a read-only folder gets its picture in its slot and in
// the desktop's thumbnail cache, nothing is written beside it, the status line
// counts the pictures still being made, a page left behind never paints into
// the page shown, and the check item turns it off and is kept.
#include "app/conversioncommands.h"
#include "library/backgroundpictures.h"
#include "library/thumbfit.h"
#include "support/converters.h"
#include "support/mainwindowfixture.h"
#include "support/paths.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QtTest>

namespace {

const QString kBareDwg = QStringLiteral("/dwg/AC1015/acadsharp__dup_paperspace_r2000.dwg");
const QString kBareDwg2 = QStringLiteral("/dwg/AC1032/libredwg__2018-Line.dwg");
const QString kPreviewDwg = QStringLiteral("/dwg/AC1015/libredwg__sample_2000.dwg");
const QColor kAqua(0, 255, 255);

QString corpus(const QString& file) { return testpaths::corpusDir() + file; }

// A private thumbnail cache (XDG_CACHE_HOME) while it lives.
struct PrivateCache {
    QTemporaryDir dir;
    QByteArray previous = qgetenv("XDG_CACHE_HOME");
    PrivateCache() { qputenv("XDG_CACHE_HOME", dir.path().toUtf8()); }
    ~PrivateCache() { qputenv("XDG_CACHE_HOME", previous); }
};

// The slot as the screen shows it.
QImage shownSlot(MainWindow& form, int slot)
{
    return ui(form).slotImages[slot]->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Lit pixels that are not the aqua of the no-picture cross.
int drawnPixels(const QImage& image)
{
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            drawn += qGray(c.rgb()) > 0 && c != kAqua ? 1 : 0;
        }
    return drawn;
}

bool showsCross(const QImage& image)
{
    const int a = image.width() / 8;
    return image.pixelColor(a, a) == kAqua && drawnPixels(image) == 0;
}

// The window over the library, the bundled converter set before any work.
std::unique_ptr<MainWindow> openWithBundledConverter()
{
    auto form = std::make_unique<MainWindow>();
    form->browser().background().setBundledConverter(testconverters::bundled());
    waitForBrowser(*form);
    return form;
}

bool waitForBackground(MainWindow& form)
{
    return QTest::qWaitFor([&] { return !form.browser().background().busy(); }, 60000);
}

} // namespace

class MainWindowBackground : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(testconverters::bundled()).isExecutable(), "the bundled converter");
    }
    void aDrawingWithoutPreviewGetsItsPictureAndNothingIsWrittenBesideIt();
    void aPageLeftBehindNeverPaintsIntoThePageShown();
    void theCheckItemTurnsItOffAndIsKept();
    void theFolderCommandConvertsInOneConverterKeptRunning();
};

void MainWindowBackground::aDrawingWithoutPreviewGetsItsPictureAndNothingIsWrittenBesideIt()
{
    PrivateCache cache;
    TopFolderLibrary lib;
    const QString shelf = lib.at(QStringLiteral("shelf"));
    QDir().mkpath(shelf);
    QVERIFY(QFile::copy(corpus(kBareDwg), shelf + "/bare.dwg"));
    QVERIFY(QFile::copy(corpus(kPreviewDwg), shelf + "/preview.dwg"));
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QVERIFY(QFile::setPermissions(shelf, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                             | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                             | QFileDevice::ExeOther));
    const auto restore = qScopeGuard([&] { QFile::setPermissions(shelf, writable); });
    const QStringList before = testpaths::filesBelow(lib.top());

    writeTopDirs({lib.top()});
    auto form = openWithBundledConverter();
    form->show();
    QCOMPARE(slotHints(*form).mid(0, 2), (QStringList{"bare.dwg", "preview.dwg"}));
    const QImage previewShown = shownSlot(*form, 1);

    // The cross until the picture arrives, and the count on the status line.
    QVERIFY(form->browser().background().busy());
    QVERIFY(showsCross(shownSlot(*form, 0)));
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("図を作成中: 1"));

    QVERIFY(waitForBackground(*form));
    QVERIFY(QTest::qWaitFor([&] { return drawnPixels(shownSlot(*form, 0)) > 10; }, 10000));
    QCOMPARE(ui(*form).statusLine->text(), QString());
    QCOMPARE(shownSlot(*form, 1), previewShown);

    // In the cache, with its keys, and nothing beside the drawings.
    const QString drawing = shelf + "/bare.dwg";
    const library::ThumbnailCache thumbnails;
    QVERIFY(thumbnails.root().startsWith(cache.dir.path()));
    for (const auto flavour : {library::ThumbnailCache::Flavour::Normal, library::ThumbnailCache::Flavour::Large}) {
        const QImage png(thumbnails.picturePath(drawing, flavour));
        QVERIFY(!png.isNull());
        QCOMPARE(png.text("Thumb::URI"), QString::fromLatin1(QUrl::fromLocalFile(drawing).toEncoded()));
        QCOMPARE(png.text("Thumb::MTime"),
                 QString::number(QFileInfo(drawing).lastModified().toSecsSinceEpoch()));
    }
    QCOMPARE(testpaths::filesBelow(lib.top()), before);

    // Shown again from the cache with the page's pictures; nothing left to make.
    form->browser().refresh();
    QVERIFY(waitForBrowser(*form));
    QVERIFY(drawnPixels(shownSlot(*form, 0)) > 10);
    QVERIFY(waitForBackground(*form));
    QCOMPARE(form->browser().background().remaining(), 0);
}

// The first page holds a few drawings without a preview; while they are
// made, the user pages on to a drawing of another kind. Its slot shows its
// own picture, the empty slots stay black, and no picture of the first page
// is ever given to a slot of the second.
void MainWindowBackground::aPageLeftBehindNeverPaintsIntoThePageShown()
{
    PrivateCache cache;
    TopFolderLibrary lib;
    for (int i = 1; i <= 30; ++i) {
        const QString name = lib.at(QStringLiteral("a%1.dwg").arg(i, 2, 10, QLatin1Char('0')));
        if (i <= 4)
            QVERIFY(QFile::copy(corpus(kBareDwg), name));
        else
            writeFixtureFile(name);
    }
    QVERIFY(QFile::copy(corpus(kBareDwg2), lib.at("b.dwg")));
    writeTopDirs({lib.top()});
    auto form = openWithBundledConverter();
    form->show();
    QVERIFY(form->browser().background().busy());

    QList<std::pair<int, QImage>> painted;  // every picture given to a slot from now on
    connect(&form->browser(), &library::LibraryBrowser::slotPictureReady, form.get(),
            [&](int slot, const QImage& picture) { painted.append({slot, picture}); });
    QTest::mouseClick(ui(*form).pageForward, Qt::LeftButton);
    QVERIFY(waitForBrowser(*form));
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
    QCOMPARE(slotHints(*form).first(), QStringLiteral("b.dwg"));

    QVERIFY(waitForBackground(*form));
    QVERIFY(QTest::qWaitFor([&] { return drawnPixels(shownSlot(*form, 0)) > 10; }, 10000));
    QVERIFY(slotsLookBlack(*form, 1, 29));
    // The picture shown is b's own, not one of the first page's, and slot 0
    // was never given anything but b's cross or b's picture.
    QImage expected(ui(*form).slotImages[0]->size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    QCOMPARE(library::fillSlotPicture(lib.at("b.dwg"), expected, form->browser().clip()), library::SlotPicture::Cached);
    QCOMPARE(ui(*form).slotImages[0]->picture().convertToFormat(QImage::Format_RGB32), expected);
    QImage first(expected.size(), QImage::Format_RGB32);
    first.fill(Qt::black);
    QCOMPARE(library::fillSlotPicture(lib.at("a01.dwg"), first, form->browser().clip()), library::SlotPicture::Cached);
    QVERIFY(first != expected);
    QVERIFY(!painted.isEmpty());
    for (const auto& [slot, picture] : painted) {
        QCOMPARE(slot, 0);
        const QImage shown = picture.convertToFormat(QImage::Format_RGB32);
        QVERIFY(shown == expected || showsCross(shown));
    }
    // The first page's drawings were made too, after the page shown.
    QVERIFY(!library::ThumbnailCache().lookup(lib.at("a01.dwg")).isNull());
}

void MainWindowBackground::theCheckItemTurnsItOffAndIsKept()
{
    PrivateCache cache;
    TopFolderLibrary lib;
    QVERIFY(QFile::copy(corpus(kBareDwg), lib.at("bare.dwg")));
    writeSettingsFile("[Image]\nBackground=0\n");
    writeTopDirs({lib.top()});
    {
        auto form = openWithBundledConverter();
        QVERIFY(!ui(*form).backgroundPicturesItem->isChecked());
        // Off, no background picture is under way, so none can come: the
        // slot keeps the cross of its page.
        QVERIFY(!form->browser().background().busy());
        QTRY_VERIFY(showsCross(ui(*form).slotImages[0]->picture()));
        QVERIFY(!form->browser().background().busy());
        QVERIFY(!QFileInfo::exists(library::ThumbnailCache().root()));

        ui(*form).backgroundPicturesItem->trigger();
        QVERIFY(ui(*form).backgroundPicturesItem->isChecked());
        QVERIFY(waitForBackground(*form));
        QVERIFY(QTest::qWaitFor([&] { return drawnPixels(ui(*form).slotImages[0]->picture()) > 10; }, 10000));
        ui(*form).backgroundPicturesItem->trigger();
        form->close();
    }
    QCOMPARE(storedSetting("Image", "Background"), QStringLiteral("0"));
}

// The folder command with the bundled converter: every drawing without a
// picture through one serving converter, its bitmap beside it, a drawing the
// converter cannot read (cut short) in the list of failures with a reason.
void MainWindowBackground::theFolderCommandConvertsInOneConverterKeptRunning()
{
    PrivateCache cache;
    TopFolderLibrary lib;
    for (const char* name : {"a.dwg", "b.dwg", "c.dwg"})
        QVERIFY(QFile::copy(corpus(kBareDwg), lib.at(name)));
    QVERIFY(writeFixtureFile(lib.at("d.dwg"), readFixtureFile(corpus(kBareDwg)).left(2000)));
    QVERIFY(QFile::copy(corpus(kPreviewDwg), lib.at("e.dwg")));
    writeSettingsFile("[Image]\nBackground=0\n");
    writeTopDirs({lib.top()});
    auto form = openWithBundledConverter();
    form->conversions()->setBundledConverter(testconverters::bundled());
    lib.dialogs.answer(true);   // convert the 4 drawings
    lib.dialogs.answer(false);  // the list of failures is not opened
    QSignalSpy finished(form->conversions(), &app::ConversionCommands::finished);
    ui(*form).folderBitmapsItem->trigger();
    QVERIFY(finished.wait(120000));
    QVERIFY(lib.dialogs.boxes().contains(QStringLiteral("DWG->DXF->BMP 変換|4 ファイルあります。実行しますか？")));
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        QVERIFY2(QFileInfo::exists(lib.at(name)), name);
    QVERIFY(!QFileInfo::exists(lib.at("d.bmp")));
    QVERIFY(!QFileInfo::exists(lib.at("e.bmp")));
    QCOMPARE(form->conversions()->serversStarted(), 1);
    const QString failures = QString::fromUtf8(readFixtureFile(app::ConversionCommands::failureListPath()));
    QVERIFY2(failures.startsWith(lib.at("d.dwg") + "\t") && failures.count('\n') == 1, qPrintable(failures));
    QVERIFY(failures.size() > lib.at("d.dwg").size() + 2);
}

QTEST_MAIN(MainWindowBackground)
#include "mainwindow_background_qtest.moc"
