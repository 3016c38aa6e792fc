// DXF drawings in the main window: a folder of DXF drawings shows their
// pictures in the grid, the menu item "DXF ファイルも表示" hides them at once
// and is kept from one run to the next, the view command opens a DXF drawing
// as it is, and the conversion commands never hand one to the converter.
#include "app/cadinsertion.h"
#include "app/conversioncommands.h"
#include "support/cadsimhost.h"
#include "support/converters.h"
#include "support/fakeeditor.h"
#include "support/mainwindowfixture.h"
#include "support/paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

const QString kShowDxfCaption = QStringLiteral("DXF ファイルも表示");

// Drawings of the shared corpus, copied into the library at test time.
const char* const kCorpusDrawings[][2] = {
    {"dxf-ja/ja_r2000_cp932.dxf", "A-101.dxf"},
    {"dxf/AC1009/ezdxf__ASCII_R12.dxf", "b_r12.DXF"},
    {"dxf/AC1015/netdxf__sample_2000.dxf", "c_sample.dxf"},
};

// The window's own pixels inside a slot's image that are not black.
int litPixelsOfSlot(MainWindow& form, int slot)
{
    const QImage shot = form.grab().toImage();
    const platform::ImageBox* image = ui(form).slotImages[slot];
    const QRect area(image->mapTo(&form, QPoint(0, 0)) * shot.devicePixelRatio(),
                     image->size() * shot.devicePixelRatio());
    return testconverters::litPixels(shot.copy(area));
}

// A library of corpus DXF drawings, an empty DWG drawing (no preview) and a
// folder of DXF drawings only, with the stand-in converter registered and its
// runs logged.
struct DxfLibrary : TopFolderLibrary {
    DxfLibrary()
    {
        qputenv("TESSALINE_STANDIN_LOG", home.file("standin.log").toUtf8());
        for (const auto& [from, to] : kCorpusDrawings)
            QVERIFY(QFile::copy(testpaths::corpusDir() + '/' + from, at(to)));
        QVERIFY(writeFixtureFile(at("plain.dwg")));
        QVERIFY(QDir().mkpath(at("only-dxf")));
        QVERIFY(QFile::copy(testpaths::corpusDir() + "/dxf-ja/ja_r2018_utf8.dxf", at("only-dxf/part.dxf")));
    }
    ~DxfLibrary() { qunsetenv("TESSALINE_STANDIN_LOG"); }

    std::unique_ptr<MainWindow> openWithConverter()
    {
        writeSettingsFile("[ODA]\nFullName=" + testconverters::standIn().toUtf8() + "\n");
        return open();
    }

    // The drawing file names the stand-in converter was run for.
    QStringList convertedNames() const
    {
        QStringList names;
        for (const QStringList& args : testconverters::standInRuns(home.file("standin.log")))
            names.append(args.value(6));
        return names;
    }
};

const QStringList kAllDrawings{"A-101.dxf", "b_r12.DXF", "c_sample.dxf", "plain.dwg"};

} // namespace

class MainWindowDxfList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("TESSALINE_ANSI_CODEPAGE", "932"); }
    void dxfDrawingsShowTheirPicturesInTheGrid();
    void theMenuItemHidesDxfDrawingsAndIsKept();
    void theViewCommandOpensADxfDrawingAsItIs();
    void theFolderCommandConvertsDwgDrawingsOnly();
    void aDxfDrawingIsInsertedIntoTheCadByItsPath();
    void hiddenDxfDrawingsKeepTheirDescriptions();
};

void MainWindowDxfList::dxfDrawingsShowTheirPicturesInTheGrid()
{
    DxfLibrary lib;
    auto form = lib.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(waitForBrowser(*form));
    QCOMPARE(comboItems(ui(*form).folderList), (QStringList{".", "only-dxf"}));
    QCOMPARE(comboItems(ui(*form).drawingList), kAllDrawings);
    QCOMPARE(slotHints(*form).mid(0, 4), kAllDrawings);

    // Each DXF slot shows its drawing; the DWG without a preview shows only
    // the small aqua cross, and the empty slots stay black.
    const int crossOnly = litPixelsOfSlot(*form, 3);
    QVERIFY(crossOnly > 0);
    QVERIFY(slotsLookBlack(*form, 4, 29));
    for (int slot = 0; slot < 3; ++slot) {
        const int lit = litPixelsOfSlot(*form, slot);
        QVERIFY2(lit > 3 * crossOnly, qPrintable(QStringLiteral("slot %1: %2 lit").arg(slot).arg(lit)));
    }
    QVERIFY(lib.dialogs.records().isEmpty());
}

void MainWindowDxfList::theMenuItemHidesDxfDrawingsAndIsKept()
{
    DxfLibrary lib;
    {
        auto form = lib.open();
        QCOMPARE(ui(*form).showDxfItem->text(), kShowDxfCaption);
        QVERIFY(ui(*form).showDxfItem->isCheckable());
        QVERIFY(ui(*form).showDxfItem->isChecked());
        QVERIFY(ui(*form).popupMenu->actions().contains(ui(*form).showDxfItem));

        ui(*form).showDxfItem->trigger();
        QVERIFY(!ui(*form).showDxfItem->isChecked());
        // The folder shown is listed again at once.
        QCOMPARE(comboItems(ui(*form).drawingList), QStringList{"plain.dwg"});
        QVERIFY(waitForBrowser(*form));
        QCOMPARE(comboItems(ui(*form).folderList), QStringList{"."});
        QCOMPARE(slotHints(*form).first(), QStringLiteral("plain.dwg"));
        QVERIFY(slotsLookBlack(*form, 1, 29));
        form->close();
    }
    QCOMPARE(storedSetting("DWG", "showDxf"), QStringLiteral("0"));
    {
        // The next run starts without DXF drawings.
        auto form = lib.open();
        QVERIFY(!ui(*form).showDxfItem->isChecked());
        QCOMPARE(comboItems(ui(*form).folderList), QStringList{"."});
        QCOMPARE(comboItems(ui(*form).drawingList), QStringList{"plain.dwg"});

        ui(*form).showDxfItem->trigger();
        QVERIFY(ui(*form).showDxfItem->isChecked());
        QCOMPARE(comboItems(ui(*form).drawingList), kAllDrawings);
        QVERIFY(waitForBrowser(*form));
        QCOMPARE(comboItems(ui(*form).folderList), (QStringList{".", "only-dxf"}));
        form->close();
    }
    QCOMPARE(storedSetting("DWG", "showDxf"), QStringLiteral("1"));
}

void MainWindowDxfList::theViewCommandOpensADxfDrawingAsItIs()
{
    DxfLibrary lib;
    // No converter is registered and none is needed.
    writeSettingsFile("[ODA]\nFullName=/no/such/converter\n");
    auto form = lib.open();
    QStringList viewed;
    form->setViewDxf([&](const QString& dxf) { viewed.append(dxf); });
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    movePointerOverSlot(*form, 1);
    QCOMPARE(form->browser().currentDrawingPath(), lib.at("b_r12.DXF"));
    ui(*form).viewDrawingItem->trigger();
    QCOMPARE(viewed, QStringList{lib.at("b_r12.DXF")});
    QVERIFY(lib.convertedNames().isEmpty());
    QVERIFY(lib.dialogs.records().isEmpty());
}

void MainWindowDxfList::theFolderCommandConvertsDwgDrawingsOnly()
{
    DxfLibrary lib;
    // A DXF drawing that shows no picture is not converted either.
    QVERIFY(writeFixtureFile(lib.at("broken.dxf"), "no drawing\n"));
    auto form = lib.openWithConverter();
    QCOMPARE(comboItems(ui(*form).drawingList).size(), 5);
    lib.dialogs.answer(true);
    QSignalSpy finished(form->conversions(), &app::ConversionCommands::finished);
    ui(*form).folderBitmapsItem->trigger();
    QVERIFY(finished.wait(30000));
    QCOMPARE(lib.dialogs.records().first().text, QStringLiteral("1 ファイルあります。実行しますか？"));
    QCOMPARE(lib.convertedNames(), QStringList{"plain.dwg"});
    QVERIFY(!QFileInfo::exists(lib.at("broken.bmp")));
    QVERIFY(!QFileInfo::exists(lib.at("A-101.bmp")));
}

void MainWindowDxfList::aDxfDrawingIsInsertedIntoTheCadByItsPath()
{
    CadSimHost cad(QStringLiteral("nanocad"), {QStringLiteral("--placement"), QStringLiteral("place")});
    QVERIFY(cad.started());
    DxfLibrary lib;
    auto form = lib.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(waitForBrowser(*form));
    movePointerOverSlot(*form, 1);
    QTest::mouseDClick(ui(*form).slotImages[1], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(QTest::qWaitFor([&] { return !form->cadInsertion()->busy(); }, 60000));
    const QList<QJsonArray> inserts = cad.argsOf(QStringLiteral("InsertBlock"));
    // What the host was asked and what the user was told, should it fail.
    QStringList told;
    for (const auto& record : lib.dialogs.records())
        told << record.text;
    QVERIFY2(inserts.size() == 1,
             qPrintable(cad.callLines().join(QStringLiteral(" / ")) + " | " + told.join(" / ")));
    QCOMPARE(inserts.at(0).at(1).toString(), lib.at("b_r12.DXF"));
    QVERIFY(lib.dialogs.records().isEmpty());
}

// The description command with DXF drawings turned off: their lines stay,
// and a DXF drawing not yet described gets its line as a DWG drawing does.
void MainWindowDxfList::hiddenDxfDrawingsKeepTheirDescriptions()
{
    DxfLibrary lib;
    FakeEditor editor;
    QVERIFY(writeFixtureFile(lib.at("KestrelHint.txt"), "A-101,Title block A\nplain,Plain part\ngone,Gone part\n"));
    writeSettingsFile("[DWG]\nshowDxf=0\n");
    auto form = lib.open();
    QCOMPARE(comboItems(ui(*form).drawingList), QStringList{"plain.dwg"});
    ui(*form).editDescriptionsItem->trigger();
    QCOMPARE(editor.opened, QStringList{lib.at("KestrelHint.txt")});
    QCOMPARE(QString::fromUtf8(readFixtureFile(lib.at("KestrelHint.txt"))).split('\n', Qt::SkipEmptyParts),
             (QStringList{"A-101,Title block A", "plain,Plain part", "//gone,Gone part", "B_R12,b_r12.DXF",
                          "C_SAMPLE,c_sample.dxf"}));
}

QTEST_MAIN(MainWindowDxfList)
#include "mainwindow_dxflist_qtest.moc"
