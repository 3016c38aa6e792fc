// The main window's start and end: settings, the list of top folders, the
// popup menu, the About box, the size items and the topmost state.
#include "library/folderscan.h"
#include "app/splashwindow.h"
#include "support/mainwindowfixture.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

// Start and end of the window are tested through files: a test writes them before
// makeMainWindow(), which reads them, and reads them back after the window is closed or destroyed.
// Those tests declare ProgramHome and ScriptedDialogs before the window, so both are still there
// when its end runs.
class MainWindowStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstRunInAnEmptyProgramFolder();
    void storedSettingsAreApplied_data();
    void storedSettingsAreApplied();
    void sizeItemsAreKeptInTheSettings();
    void previewItemsSwitchTheThumbnailMode();
    void aboutBox();
    void topmostIsDroppedWhileTheFolderDialogIsOpen();
    void closingRunsTheEndOnce();
    void aFileThatCannotBeWrittenAtExitIsReported_data();
    void aFileThatCannotBeWrittenAtExitIsReported();
    void storedTopAndSubFolderAreShown();
    void topFolderListIsWrittenInTheEncodingItWasRead_data();
    void topFolderListIsWrittenInTheEncodingItWasRead();
    void anExistingSettingsFileKeepsItsCodePage();
    void vanishedTopFolderShowsAnErrorAndNothingElseBreaks();
    void splash();
};

void MainWindowStart::initTestCase()
{
    // Set before the first test, so text without a mark is read as code page 932 whatever the
    // system's own setting is.
    qputenv("TESSALINE_ANSI_CODEPAGE", "932");
}

void MainWindowStart::firstRunInAnEmptyProgramFolder()
{
    ProgramHome home;
    ScriptedDialogs dialogs;
    // Two DXF files go into the conversion folder, one before the start and one during the run,
    // and both must be gone at the end. The user's DXF in the program folder must stay.
    const QString convert = platform::conversionFolder();
    writeFixtureFile(convert + QStringLiteral("/left-from-a-crash.dxf"));
    writeFixtureFile(home.file(QStringLiteral("users-own.dxf")));  // in the registered top folder
    {
        auto form = makeMainWindow();
        // Without a list file the program folder becomes the one top folder.
        QCOMPARE(comboItems(ui(*form).topFolderList), QStringList{home.path()});
        QCOMPARE(ui(*form).topFolderList->currentText(), home.path());
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QCOMPARE(form->size(), QSize(274, 316));
        // Centred with whole-number division: on a screen of 800 by 600 the window stands at (263,
        // 142).
        QCOMPARE(form->pos(), QPoint((screen.width() - 274) / 2, (screen.height() - 316) / 2));
        QVERIFY(form->browser().clip());
        QCOMPARE(ui(*form).previewModeItem->text(), QStringLiteral("プレビューイメージ=拡大"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Kestrel 1.4 [ nanoCAD 5.0 ]"));
        QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 1"));  // the user's DXF drawing
        QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Written after the window was made, so clearing at the start cannot account for its
        // removal. The capital extension checks that letter case does not matter.
        writeFixtureFile(convert + QStringLiteral("/this-run.DXF"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(slotsLookBlack(*form, 0, 29));
    }
    QVERIFY(dialogs.records().isEmpty());
    // The defaults are stored though nothing was changed in this run.
    QCOMPARE(storedSetting("Image", "Clip"), QStringLiteral("1"));
    QCOMPARE(storedSetting("Form", "Width"), QStringLiteral("274"));
    QCOMPARE(storedSetting("Form", "Height"), QStringLiteral("316"));
    QCOMPARE(storedSetting("DWG", "topDir"), home.path());
    QCOMPARE(storedSetting("Cad", "lspName"), QStringLiteral("Voltmere.lsp"));
    QCOMPARE(storedSetting("ODA", "dispFlag"), QStringLiteral("0"));
    // Both files are made new in UTF-8 with its mark.
    QCOMPARE(readFixtureFile(topDirsFilePath()), "\xEF\xBB\xBF" + home.path().toUtf8() + "\n");
    QVERIFY(readFixtureFile(settingsFile()).startsWith("\xEF\xBB\xBF[Form]\n"));
    // Empty only if the file from the earlier run and the one from this run were both removed.
    QCOMPARE(QDir(convert).entryList(QDir::Files), QStringList());
    QVERIFY(QFile::exists(home.file(QStringLiteral("users-own.dxf"))));
}

// A row gives the settings file, the texts expected for the preview mode and the Lisp item, and
// the window's place.
void MainWindowStart::storedSettingsAreApplied_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("n10");
    QTest::addColumn<QString>("lisp");
    QTest::addColumn<QPoint>("pos");
    // No lspName is given, so the Lisp item falls back to Voltmere.lsp.
    QTest::addRow("clip off")
        << QByteArray("[Image]\nClip=0\n[Form]\nLeft=10\nTop=20\n")
        << QStringLiteral("プレビューイメージ=そのまま") << QStringLiteral("■ロード Voltmere.lsp")
        << QPoint(10, 20);
    // An empty value counts as no value and gets the same default. The place (0, 0) is a stored
    // place and must not be taken for a missing one.
    QTest::addRow("empty lspName")
        << QByteArray("[Cad]\nlspName=\n[Form]\nLeft=0\nTop=0\n")
        << QStringLiteral("プレビューイメージ=拡大") << QStringLiteral("■ロード Voltmere.lsp") << QPoint(0, 0);
    // Section and key are found in any letter case, the menu shows the file name without its
    // folders, and a place off the screen is kept as stored.
    QTest::addRow("lspName with folders, window off the screen")
        << QByteArray("[cad]\nLSPNAME=/opt/lisp/Tools.lsp\n[Form]\nLeft=-2000\nTop=5\n")
        << QStringLiteral("プレビューイメージ=拡大") << QStringLiteral("■ロード Tools.lsp")
        << QPoint(-2000, 5);
    // Backslashes separate folders here too, although the path comes from another system:
    // C:\CAD\Lisp\Old.lsp is shown as Old.lsp.
    QTest::addRow("lspName from a Windows system")
        << QByteArray("[Cad]\nlspName=C:\\CAD\\Lisp\\Old.lsp\n[Form]\nLeft=1\nTop=2\n")
        << QStringLiteral("プレビューイメージ=拡大") << QStringLiteral("■ロード Old.lsp") << QPoint(1, 2);
}

void MainWindowStart::storedSettingsAreApplied()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, n10);
    QFETCH(QString, lisp);
    QFETCH(QPoint, pos);
    ProgramHome home;
    ScriptedDialogs dialogs;
    writeSettingsFile(ini);
    {
        auto form = makeMainWindow();
        QCOMPARE(ui(*form).previewModeItem->text(), n10);
        // The expected state follows from the menu text: clip is on exactly when the text ends in
        // 拡大.
        QCOMPARE(form->browser().clip(), n10.endsWith(QStringLiteral("拡大")));
        QCOMPARE(ui(*form).loadLispItem->text(), lisp);
        QCOMPARE(form->pos(), pos);
    }
    // The window was not shown, so no window manager could move it, and the place read at the
    // start must come back unchanged.
    QCOMPARE(storedSetting("Form", "Left"), QString::number(pos.x()));
    QCOMPARE(storedSetting("Form", "Top"), QString::number(pos.y()));
}

void MainWindowStart::sizeItemsAreKeptInTheSettings()
{
    ProgramHome home;
    ScriptedDialogs dialogs;
    {
        auto form = makeMainWindow();
        // Three steps of one pixel take the width from 274 to 271, and one step takes the height
        // from 316 to 317.
        for (int i = 0; i < 3; ++i)
            ui(*form).widthMinusItem->trigger();
        ui(*form).heightPlusItem->trigger();
        QCOMPARE(form->size(), QSize(271, 317));
        // The grid keeps its place; the bottom panel follows the new height.
        QCOMPARE(ui(*form).slotPanels[29]->geometry(), QRect(5 * 45 + 2, 4 * 45 + 2, 45, 45));
        // QRect::bottom() is top plus height minus one, so the last row of a window 317 high is
        // 316.
        QCOMPARE(ui(*form).bottomPanel->geometry().bottom(), 316);
    }
    QCOMPARE(storedSetting("Form", "Width"), QStringLiteral("271"));
    QCOMPARE(storedSetting("Form", "Height"), QStringLiteral("317"));
    // The first window has gone with its block and stored its size, which this one reads.
    auto again = makeMainWindow();
    QCOMPARE(again->size(), QSize(271, 317));
}

// The preview items switch the thumbnail mode, say it in the menu and build
// the page again in that mode.
void MainWindowStart::previewItemsSwitchTheThumbnailMode()
{
    ProgramHome home;
    ScriptedDialogs dialogs;
    makeDrawings(home.path(), 2);
    auto form = makeMainWindow();
    QVERIFY(form->browser().clip());
    QList<bool> modes;
    // Stands in for the real pictures and notes the mode of each request. It holds modes by
    // reference, so modes must live as long as the window can still ask.
    form->browser().setPictureSource([&modes](const QString&, QSize size, bool clip) {
        modes.append(clip);
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        return picture;
    });
    ui(*form).previewAsIsItem->trigger();
    QCOMPARE(ui(*form).previewModeItem->text(), QStringLiteral("プレビューイメージ=そのまま"));
    QVERIFY(waitForBrowser(*form));
    // One request for each of the two drawings, counted after the wait because the pictures are
    // made after the trigger returns.
    QCOMPARE(modes, (QList<bool>{false, false}));
    // A white pixel shows that the source's picture reached the second slot.
    QCOMPARE(ui(*form).slotImages[1]->picture().pixelColor(3, 3), QColor(Qt::white));
    ui(*form).previewFitItem->trigger();
    QCOMPARE(ui(*form).previewModeItem->text(), QStringLiteral("プレビューイメージ=拡大"));
    QVERIFY(waitForBrowser(*form));
    // Two more requests, now with clip on: the page was asked for anew and the earlier pictures
    // were not used again.
    QCOMPARE(modes, (QList<bool>{false, false, true, true}));
    // Destroying the window writes the settings compared next, and does so while modes still
    // exists.
    form.reset();
    QCOMPARE(storedSetting("Image", "Clip"), QStringLiteral("1"));
}

void MainWindowStart::aboutBox()
{
    ProgramHome home;
    ScriptedDialogs dialogs;
    auto form = makeMainWindow();
    ui(*form).aboutItem->trigger();
    QCOMPARE(dialogs.records().size(), 1);
    const DialogRecord box = dialogs.records().first();
    QCOMPARE(box.kind, QStringLiteral("information"));
    // The box has the title that the error boxes at exit carry, while its first line is the main
    // window's title.
    QCOMPARE(box.title, QStringLiteral("Kestrel 1.2"));
    // Two parts mean exactly one line break in the text.
    QCOMPARE(box.text.split(QLatin1Char('\n')).size(), 2);
    QVERIFY(box.text.startsWith(QStringLiteral("Kestrel 1.4 [ nanoCAD 5.0 ]\n")));
}

void MainWindowStart::topmostIsDroppedWhileTheFolderDialogIsOpen()
{
    ProgramHome home;
    ScriptedDialogs dialogs;
    auto form = makeMainWindow();
    form->show();
    // Starts as true, so the test also fails if the callback does not run.
    bool topmostDuringDialog = true;
    // Called while the dialog is open, the one moment at which the dropped flag can be seen.
    dialogs.onShow = [&](const DialogRecord& record) {
        QCOMPARE(record.title, QStringLiteral("フォルダの指定"));
        topmostDuringDialog = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    };
    QTest::mouseClick(ui(*form).addTopFolderButton, Qt::LeftButton);
    QCOMPARE(dialogs.records().size(), 1);
    QVERIFY(!topmostDuringDialog);
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a window whose flags are changed, so it has to be shown again after the flag is put
    // back.
    QVERIFY(form->isVisible());
}

void MainWindowStart::closingRunsTheEndOnce()
{
    ProgramHome home;
    ScriptedDialogs dialogs;
    auto form = makeMainWindow();
    form->show();
    QVERIFY(form->close());  // as the window manager closes it
    QVERIFY(QFile::exists(settingsFile()));
    QVERIFY(QFile::exists(topDirsFilePath()));
    // The missing file serves as a marker: if destroying the window ran the end a second time, the
    // file would be there again.
    QFile::remove(settingsFile());
    form.reset();
    QVERIFY(!QFile::exists(settingsFile()));
}

void MainWindowStart::aFileThatCannotBeWrittenAtExitIsReported_data()
{
    QTest::addColumn<bool>("settingsBlocked");
    QTest::newRow("settings file") << true;
    QTest::newRow("top-folder list") << false;
}

// A folder standing where the file goes makes it unwritable, even for root.
void MainWindowStart::aFileThatCannotBeWrittenAtExitIsReported()
{
    QFETCH(bool, settingsBlocked);
    ProgramHome home;
    ScriptedDialogs dialogs;
    // The same steps run for both files, with the roles of blocked and other exchanged.
    const QString blocked = settingsBlocked ? settingsFile() : topDirsFilePath();
    const QString other = settingsBlocked ? topDirsFilePath() : settingsFile();
    auto form = makeMainWindow();
    // Made after the window has started, so reading is not disturbed and just the writing at the
    // end fails. mkpath() would fail if a file already stood there, so this also shows that the
    // start writes none.
    QVERIFY(QDir().mkpath(blocked));
    form->show();
    QVERIFY(form->close());
    // A box is given as title|text, and comparing the whole list proves that there was one message
    // and no more.
    QCOMPARE(dialogs.boxes(),
             QStringList{QStringLiteral("Kestrel 1.2|ファイル %1 を作成できません。").arg(blocked)});
    QCOMPARE(dialogs.records().first().kind, QStringLiteral("error"));
    QVERIFY(QFileInfo(other).isFile());  // the other file is written all the same
}

void MainWindowStart::storedTopAndSubFolderAreShown()
{
    ProgramHome home;
    ScriptedDialogs dialogs;
    QTemporaryDir lib;
    const QString a = lib.filePath(QStringLiteral("Alpha"));
    const QString b = lib.filePath(QStringLiteral("Beta"));
    makeDrawings(a + QStringLiteral("/one"), 2);
    makeDrawings(b, 1);
    makeDrawings(b + QStringLiteral("/Parts"), 3, QStringLiteral("p"));
    makeDrawings(b + QStringLiteral("/Valves"), 4, QStringLiteral("v"));
    // Written with Beta first, yet the window lists Alpha first, because it sorts the folders.
    writeTopDirs({b, a});
    // Both stored names are found with letter case ignored.
    writeSettingsFile("[DWG]\ntopDir=" + b.toUpper().toUtf8() + "\nsubDir=valves\n");
    auto form = makeMainWindow();
    QCOMPARE(comboItems(ui(*form).topFolderList), (QStringList{a, b}));
    QCOMPARE(ui(*form).topFolderList->currentText(), b);
    // The dot stands for Beta itself, which holds a drawing of its own beside its sub folders.
    QCOMPARE(comboItems(ui(*form).folderList), (QStringList{".", "Parts", "Valves"}));
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("Valves"));
    QCOMPARE(form->browser().folderPath(), b + QStringLiteral("/Valves/"));
    QCOMPARE(comboItems(ui(*form).drawingList), (QStringList{"v001.dwg", "v002.dwg", "v003.dwg", "v004.dwg"}));
    // The window's end writes the settings file, so it must be over before the next contents are
    // written, or it would replace them.
    form.reset();

    // A topDir no longer registered shows the first folder; a subDir without
    // drawings leaves the first sub folder shown.
    writeSettingsFile("[DWG]\ntopDir=/nowhere\nsubDir=gone\n");
    form = makeMainWindow();
    QCOMPARE(ui(*form).topFolderList->currentText(), a);
    // Alpha holds no drawing directly, so its list has no dot and starts with the sub folder one.
    QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("one"));
    QCOMPARE(form->browser().drawings(), (QStringList{"d001.dwg", "d002.dwg"}));
}

void MainWindowStart::topFolderListIsWrittenInTheEncodingItWasRead_data()
{
    // Carried as an int, which QTest can store without further registration, and cast back in the
    // test.
    QTest::addColumn<int>("encoding");
    QTest::addRow("utf-16 le") << int(platform::TextEncoding::Utf16LE);
    QTest::addRow("utf-16 be") << int(platform::TextEncoding::Utf16BE);
    QTest::addRow("utf-8 with mark") << int(platform::TextEncoding::Utf8Bom);
    QTest::addRow("ansi code page 932") << int(platform::TextEncoding::Ansi);
}

void MainWindowStart::topFolderListIsWrittenInTheEncodingItWasRead()
{
    QFETCH(int, encoding);
    ProgramHome home;
    ScriptedDialogs dialogs;
    QTemporaryDir lib;
    // The names mix full-width letters and Japanese characters, all of which code page 932 can
    // hold, so the same list serves for the four encodings.
    QStringList folders{lib.filePath(QStringLiteral("Ｃ図面")), lib.filePath(QStringLiteral("部品")),
                        lib.filePath(QStringLiteral("ａｂ"))};
    sortNames(folders);  // the list is kept in the window's order
    for (const QString& f : folders)
        QDir().mkpath(f);
    const auto enc = static_cast<platform::TextEncoding>(encoding);
    // The line ends are CR LF, unlike the plain LF of a newly made list, so the test also shows
    // that they are kept.
    QVERIFY(platform::writeTextFile(topDirsFilePath(), folders, enc,
                                    QStringLiteral("\r\n")));
    const QByteArray before = readFixtureFile(topDirsFilePath());
    // Starts and ends the program's window at once, which reads the list and writes it back.
    makeMainWindow().reset();
    // Compared byte for byte, mark and line ends included. As hex, a difference can be read in the
    // test's output.
    QCOMPARE(readFixtureFile(topDirsFilePath()).toHex(' '), before.toHex(' '));
}

// A settings file in the ANSI code page is written back in it, without a mark.
void MainWindowStart::anExistingSettingsFileKeepsItsCodePage()
{
    // The expected bytes rest on the code page set in initTestCase(), so it is checked first.
    QCOMPARE(platform::ansiCodePage(), 932);
    ProgramHome home;
    ScriptedDialogs dialogs;
    writeSettingsFile(platform::encodeText(QStringLiteral("[Cad]\r\nlspName=/図面/部品.lsp\r\n"), "CP932"));
    {
        auto form = makeMainWindow();
        QCOMPARE(ui(*form).loadLispItem->text(), QStringLiteral("■ロード 部品.lsp"));
    }
    const QByteArray written = readFixtureFile(settingsFile());
    QCOMPARE(platform::detectEncoding(written), platform::TextEncoding::Ansi);
    // The old section stays first and as it was, and the new ones follow with the file's own CR LF
    // line ends.
    QVERIFY(platform::decodeBytes(written, "CP932").startsWith(
        QStringLiteral("[Cad]\r\nlspName=/図面/部品.lsp\r\n[Form]\r\n")));
    // The menu shows the file name alone, but the stored value keeps its folders.
    QCOMPARE(storedSetting("Cad", "lspName"), QStringLiteral("/図面/部品.lsp"));
}

void MainWindowStart::vanishedTopFolderShowsAnErrorAndNothingElseBreaks()
{
    ProgramHome home;
    ScriptedDialogs dialogs;
    QTemporaryDir lib;
    // This folder is not created, so the registered path leads nowhere.
    const QString gone = lib.filePath(QStringLiteral("removed-drive"));
    writeTopDirs({gone});
    auto form = makeMainWindow();
    QCOMPARE(dialogs.records().size(), 1);
    QCOMPARE(dialogs.records().first().kind, QStringLiteral("error"));
    QVERIFY(dialogs.records().first().text.contains(QStringLiteral("指定されたパスが見つかりません")));
    QVERIFY(dialogs.records().first().text.contains(gone));
    // The missing folder stays registered, since a drive may come back.
    QCOMPARE(comboItems(ui(*form).topFolderList), QStringList{gone});
    QCOMPARE(ui(*form).folderList->count(), 0);
    QCOMPARE(ui(*form).drawingList->count(), 0);
    QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("0 / 0"));
    QVERIFY(!form->browser().canPageForward() && !form->browser().canPageBack());
    // Thirty empty hints, one for each slot of the grid.
    QCOMPARE(slotHints(*form), QStringList(30));

    // The window goes on working: another folder can be registered and shown.
    const QString other = lib.filePath(QStringLiteral("other"));
    makeDrawings(other, 2);
    // The answer is set before the click, because the dialog opens and returns inside it.
    dialogs.answer(other);
    QTest::mouseClick(ui(*form).addTopFolderButton, Qt::LeftButton);
    QVERIFY(waitForBrowser(*form));
    QCOMPARE(ui(*form).topFolderList->currentText(), other);
    QCOMPARE(form->browser().drawings(), (QStringList{"d001.dwg", "d002.dwg"}));
    // The second record is the folder dialog, so registering the new folder raised no further
    // error.
    QCOMPARE(dialogs.records().size(), 2);
}

void MainWindowStart::splash()
{
    // The splash window reads none of the program's files here, so the test needs no program
    // folder, and its parts are checked without showing it.
    SplashWindow splash;
    QCOMPARE(splash.size(), QSize(281, 75));
    QCOMPARE(splash.loadingLabel->text(), QStringLiteral("データ読み込み中 ..."));
    QCOMPARE(splash.markShape->brushColor(), QColor(58, 192, 237));
    QCOMPARE(splash.markShape->geometry(), QRect(16, 15, 17, 44));
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
}

QTEST_MAIN(MainWindowStart)
#include "mainwindow_start_qtest.moc"
