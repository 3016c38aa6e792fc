// The conversion commands of the main window, run with the stand-in
// converter: view, folder and tree commands, their messages and status
// texts, Cancel, and what a failing converter leads to.
#include "app/commandline.h"
#include "app/dwgtodxf.h"
#include "platform/folders.h"
#include "support/converters.h"
#include "support/mainformfixture.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QtTest>

namespace {

// The message boxes are compared as whole texts, so these constants must match the program's
// wording character for character.
const QString kConverterMissing = QStringLiteral("ODAFileConverter.exe が見つかりません．");
const QString kFileMissing = QStringLiteral("ファイルが見つかりません．");
// The title includes the version number, so a change of version has to be made here as well.
const QString kTitle = QStringLiteral("Kestrel 1.2");

// A DXF of two lines across its extents.
const QByteArray kLinesDxf = "0\nSECTION\n2\nENTITIES\n"
                             "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n"
                             "0\nLINE\n8\n0\n10\n0\n20\n50\n11\n100\n21\n0\n"
                             "0\nENDSEC\n0\nEOF\n";

// A library whose one top folder is a fresh folder, with the stand-in
// converter registered and its runs logged.
struct Library {
    ProgramHome home;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;

    Library() { qputenv("TESSALINE_STANDIN_LOG", home.file("standin.log").toUtf8()); }
    // Unset again so that a later test does not log into a folder that has been deleted.
    ~Library() { qunsetenv("TESSALINE_STANDIN_LOG"); }

    QString top() const { return dir.path(); }
    QString at(const QString& path) const { return dir.filePath(path); }

    // A drawing that tells the stand-in what to do; line.dxf is written beside it.
    void drawing(const QString& path, const QByteArray& instructions = "dxf line.dxf\n") const
    {
        QVERIFY(writeFixtureFile(at(path), instructions));
        // A second drawing in the same folder writes line.dxf again with the same content, so the
        // order of calls does not matter.
        QVERIFY(writeFixtureFile(QFileInfo(at(path)).path() + "/line.dxf", kLinesDxf));
    }

    // Settings and folder list are both on disk before the window is made, since it picks up the
    // converter path and the folders at its start. Tests pass another path, or an empty one, to
    // start with a broken or absent registration.
    std::unique_ptr<MainWindow> open(const QString& converter = testconverters::standIn())
    {
        writeSettingsFile("[ODA]\nFullName=" + converter.toUtf8() + "\n");
        writeTopDirs({top()});
        return makeMainForm();
    }

    // The argument lists of the stand-in's runs, in order.
    QList<QStringList> runs() const
    {
        // The log holds one JSON array per run, each on its own line, so a line break inside an
        // argument is escaped and cannot split an entry. Blank lines, such as the one after the
        // last line feed, are skipped.
        QList<QStringList> found;
        for (const QByteArray& line : readFixtureFile(home.file("standin.log")).split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList args;
            for (const QJsonValue& value : QJsonDocument::fromJson(line).array())
                args.append(value.toString());
            found.append(args);
        }
        return found;
    }
    // The drawing file names the stand-in was run for.
    QStringList convertedNames() const
    {
        QStringList names;
        // The drawing's name is the seventh argument, after source folder, target folder, version,
        // format and two flags. value() gives an empty string if a run had fewer arguments.
        for (const QStringList& args : runs())
            names.append(args.value(6));
        return names;
    }
};

// The DXF files left in the conversion folder.
QStringList leftoverDxf()
{
    // The commands that make bitmaps need a DXF only in between, so they are expected to leave
    // this list empty; the view command keeps its file.
    return QDir(platform::conversionFolder()).entryList({"*.dxf"}, QDir::Files);
}

// A thumbnail written by the program: an 8-bit BMP of size with something drawn.
void verifyThumbnail(const QString& path, QSize size)
{
    QImage image;
    // Naming the format makes the load fail for a file that is no BMP, whatever its extension
    // says. A placeholder text such as "old" is therefore not accepted as a thumbnail.
    QVERIFY2(image.load(path, "BMP"), qPrintable(path));
    QCOMPARE(image.size(), size);
    QCOMPARE(image.depth(), 8);
    // A correct size alone would also fit a blank picture; the count of lit pixels shows that the
    // lines were drawn.
    QVERIFY(testconverters::litPixels(image) > 100);
}

// Runs tick every few milliseconds while the object lives: the commands
// pump events while they wait, so tick sees and acts on the window mid-way.
class WhileRunning {
public:
    // The tick runs on the test's own thread, so it needs no locking but fires only while the
    // command processes events. The connection ends with the timer, which is why the tests put the
    // object in a block of its own: no tick comes after the command has returned.
    explicit WhileRunning(std::function<void()> tick)
    {
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start(2);
    }

private:
    QTimer m_timer;
};

// The index is set without emitting activated, as the commands read the current entry when they
// start. An unknown name gives index -1, and the comparison then fails.
void selectDrawing(MainWindow& form, const QString& name)
{
    form.drawingList->setCurrentIndex(form.drawingList->findText(name));
    QCOMPARE(form.drawingList->currentText(), name);
}

} // namespace

// Each test sets up a Library, opens the window and starts a command, either through its menu item
// or by calling its slot. The call returns when the command has finished, so the results can be
// checked at once: the dialogs shown, the logged converter runs, the files on disk and the status
// line. What happens during a command is watched with WhileRunning.
class MainFormConversion : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this first and skips the tests if it fails, which gives one clear message
    // instead of a failure in each of them.
    void initTestCase() { QVERIFY2(QFileInfo(testconverters::standIn()).isExecutable(), "build the stand-in"); }

    void viewingTwiceConvertsOnce()
    {
        Library lib;
        lib.drawing("Valve.dwg");
        auto form = lib.open();
        QStringList handed;
        // The hook takes the place of the viewer, so the test only records which DXF would be
        // opened.
        form->viewDxf = [&](const QString& dxf) { handed << dxf; };
        QStringList statusSeen;
        {
            WhileRunning watch([&] {
                if (!form->statusLine->text().isEmpty() && !statusSeen.contains(form->statusLine->text()))
                    statusSeen << form->statusLine->text();
            });
            selectDrawing(*form, "Valve.dwg");
            form->viewDrawingItem->trigger();
            form->viewDrawingItem->trigger();
        }
        const QString expected = platform::conversionFolder() + "/Valve.dxf";
        // The DXF is handed over twice but was converted once: the second view reuses the file
        // from the first.
        QCOMPARE(handed, QStringList({expected, expected}));
        QCOMPARE(lib.runs().size(), 1);
        QCOMPARE(statusSeen, QStringList{"DWG->DXF 変換中... "});
        QCOMPARE(form->statusLine->text(), QString());
        QVERIFY(lib.dialogs.records().isEmpty());
        QVERIFY(QFileInfo::exists(expected)); // kept for the next view, deleted at exit
    }

    // A DWG named on the command line is converted afresh each time; what
    // stops it is told in the same boxes as the view command's.
    void viewingFromTheCommandLine()
    {
        Library lib;
        // Quotes and Japanese characters in the name check that it reaches the converter and the
        // DXF name unchanged.
        lib.drawing("弁 \"1\".dwg");
        const QString converter = testconverters::standIn();
        const QString expected = platform::conversionFolder() + "/弁 \"1\".dxf";

        QCOMPARE(app::DxfForViewing(lib.at("弁 \"1\".dwg"), converter, nullptr), expected);
        QCOMPARE(app::DxfForViewing(lib.at("弁 \"1\".dwg"), converter, nullptr), expected);
        QCOMPARE(lib.runs().size(), 2);
        QCOMPARE(lib.runs().first().value(6), QString("弁 \"1\".dwg"));
        // A path that is a DXF already is returned as it is. The file was never created, and still
        // no box appears for it.
        QCOMPARE(app::DxfForViewing(lib.at("drawing.dxf"), converter, nullptr), lib.at("drawing.dxf"));

        QCOMPARE(app::DxfForViewing(lib.at("gone.dwg"), converter, nullptr), QString());
        lib.drawing("empty.dwg", "exit 0\n");
        QCOMPARE(app::DxfForViewing(lib.at("empty.dwg"), converter, nullptr), QString());
        QCOMPARE(app::DxfForViewing(lib.at("弁 \"1\".dwg"), lib.at("no-converter"), nullptr), QString());
        // Exactly three boxes, in the order of the three failing calls; the successful ones added
        // none.
        QCOMPARE(lib.dialogs.boxes(),
                 QStringList({kTitle + "|" + lib.at("gone.dwg") + "\n" + kFileMissing,
                              kTitle + "|" + platform::conversionFolder() + "/empty.dxf\n" + kFileMissing,
                              kTitle + "|" + kConverterMissing}));
    }

    void viewingWithNothingToView_data()
    {
        QTest::addColumn<QByteArray>("instructions");
        QTest::addColumn<bool>("removeDrawing");
        // The rows are made before the test's temporary folder exists, so they can only hold
        // placeholders, which the test fills in later.
        QTest::addColumn<QString>("message");   // {top}: the top folder, {convert}: the conversion folder
        QTest::newRow("drawing gone since listed") << QByteArray("dxf line.dxf\n") << true
                                                   << "{top}/Valve.dwg\n" + kFileMissing;
        QTest::newRow("converter wrote nothing") << QByteArray("exit 0\n") << false
                                                 << "{convert}/Valve.dxf\n" + kFileMissing;
    }

    void viewingWithNothingToView()
    {
        QFETCH(QByteArray, instructions);
        QFETCH(bool, removeDrawing);
        QFETCH(QString, message);
        Library lib;
        lib.drawing("Valve.dwg", instructions);
        auto form = lib.open();
        bool handed = false;
        form->viewDxf = [&](const QString&) { handed = true; };
        // The drawing is deleted after the window has listed it, so the command finds a selected
        // name without a file behind it.
        if (removeDrawing)
            QFile::remove(lib.at("Valve.dwg"));

        form->DWGDXF1Click();

        QVERIFY(!handed);
        message.replace("{top}", lib.top()).replace("{convert}", platform::conversionFolder());
        QCOMPARE(lib.dialogs.boxes(), QStringList{kTitle + "|" + message});
        // The progress text must also be cleared when the command ends in a message.
        QCOMPARE(form->statusLine->text(), QString());
    }

    void missingConverter_data()
    {
        // The column holds the object name of a menu item, which findChild looks up; renaming an
        // item means changing its row too.
        QTest::addColumn<QString>("command");
        QTest::newRow("view") << "viewDrawingItem";
        QTest::newRow("folder") << "folderBitmapsItem";
        QTest::newRow("tree") << "treeBitmapsItem";
    }

    void missingConverter()
    {
        QFETCH(QString, command);
        Library lib;
        lib.drawing("Valve.dwg");
        // A path is registered, but nothing exists there. The command must stop with one box
        // before it starts any run or leaves the Cancel button showing.
        auto form = lib.open(lib.at("gone/ODAFileConverter"));

        form->findChild<QAction*>(command)->trigger();

        QCOMPARE(lib.dialogs.boxes(), QStringList{kTitle + "|" + kConverterMissing});
        QVERIFY(lib.runs().isEmpty());
        QVERIFY(form->cancelButton->isHidden());
        QVERIFY(!QFileInfo::exists(lib.at("Valve.bmp")));
    }

    void folderCommandWithoutDrawings()
    {
        Library lib;
        auto form = lib.open();
        form->DWGDXFBMP1Click();
        QCOMPARE(lib.dialogs.boxes(), QStringList{kTitle + "|" + kConverterMissing});
    }

    // A registered file that is no program: one box, and the loop ends there.
    void converterThatCannotStartShowsOneBox_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("folder") << "folderBitmapsItem";
        QTest::newRow("tree") << "treeBitmapsItem";
    }

    void converterThatCannotStartShowsOneBox()
    {
        QFETCH(QString, command);
        Library lib;
        // With three drawings, a loop that went on after the failed start would show three boxes.
        for (const char* name : {"valve1.dwg", "valve2.dwg", "valve3.dwg"})
            lib.drawing(name);
        const QString notAProgram = lib.home.file("converter.txt");
        QVERIFY(writeFixtureFile(notAProgram, "not a program\n"));
        // The file may be executed as far as its permissions go, but its content is plain text
        // that cannot be started.
        QFile::setPermissions(notAProgram, QFile::permissions(notAProgram) | QFile::ExeOwner);
        auto form = lib.open(notAProgram);
        // Needed for the tree command, which asks before it begins; the folder command starts
        // without a question.
        lib.dialogs.answer(true);

        form->findChild<QAction*>(command)->trigger();

        // Only boxes of kind "error" are collected, because the tree command's question is in the
        // records as well.
        QStringList errors;
        for (const DialogRecord& record : lib.dialogs.records())
            if (record.kind == "error")
                errors << record.title + "|" + record.text;
        QCOMPARE(errors, QStringList{"エラー|起動に失敗しました．"});
        QVERIFY(!QFileInfo::exists(lib.at("valve1.bmp")));
        QVERIFY(form->cancelButton->isHidden());
        // The menu items must be usable again after the failure, or no further conversion could be
        // started.
        QVERIFY(form->folderBitmapsItem->isEnabled());
    }

    void folderCommandRegeneratesEveryBitmap()
    {
        Library lib;
        lib.drawing("pump01.dwg");
        lib.drawing("pump02.dwg");
        // Bitmaps that exist already must be replaced. The text "old" cannot be loaded as a
        // picture, so a file left untouched fails the check below.
        QVERIFY(writeFixtureFile(lib.at("pump01.bmp"), "old"));
        QVERIFY(writeFixtureFile(lib.at("pump02.bmp"), "old"));
        auto form = lib.open();
        QStringList statusSeen;
        bool hourglass = false;
        {
            WhileRunning watch([&] {
                const QString text = form->statusLine->text();
                if (!text.isEmpty() && !statusSeen.contains(text))
                    statusSeen << text;
                const QCursor* cursor = QGuiApplication::overrideCursor();
                // It is enough to have seen the wait cursor once; the value stays true from then
                // on.
                hourglass = hourglass || (cursor && cursor->shape() == Qt::WaitCursor);
            });
            form->folderBitmapsItem->trigger();
        }

        // The folder command makes thumbnails of 256 by 220, the tree command of 256 by 145, from
        // the same DXF.
        verifyThumbnail(lib.at("pump01.bmp"), QSize(256, 220));
        verifyThumbnail(lib.at("pump02.bmp"), QSize(256, 220));
        QCOMPARE(statusSeen, QStringList({"1/2 DWG->DXF->BMP 変換中... ", "2/2 DWG->DXF->BMP 変換中... "}));
        QVERIFY(hourglass);
        // Every override of the cursor must have been taken back, or the whole program would keep
        // the hourglass.
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(form->statusLine->text(), QString());
        QVERIFY(leftoverDxf().isEmpty());
        QVERIFY(lib.dialogs.records().isEmpty());
    }

    // The length is counted with the extension: "a.dwg" has five characters and is left out,
    // "ab.dwg" and "Cd.DWG" have six and are converted. That is why the question speaks of 2 files
    // although the tree holds 3.
    void treeCommandConvertsNamesLongerThanFiveCharacters()
    {
        Library lib;
        lib.drawing("a.dwg");
        lib.drawing("ab.dwg");
        lib.drawing("sub/deeper/Cd.DWG");
        auto form = lib.open();
        QString statusAtQuestion;
        bool buttonAtQuestion = false;
        // The callback sees the window at the moment the question appears, when the count and the
        // Cancel button must already be in place.
        lib.dialogs.onShow = [&](const DialogRecord&) {
            statusAtQuestion = form->statusLine->text();
            // The window is never shown in this test, so isVisible() would be false in any case.
            // isVisibleTo() tells whether the button would be seen if the window were.
            buttonAtQuestion = form->cancelButton->isVisibleTo(form.get());
        };
        lib.dialogs.answer(true);

        form->treeBitmapsItem->trigger();

        QCOMPARE(lib.dialogs.boxes(), QStringList{"DWG->DXF->BMP 変換|2 ファイルあります。実行しますか？"});
        QCOMPARE(statusAtQuestion, QStringLiteral("2 Files"));
        QVERIFY(buttonAtQuestion);
        QCOMPARE(lib.convertedNames(), QStringList({"ab.dwg", "Cd.DWG"}));
        verifyThumbnail(lib.at("ab.bmp"), QSize(256, 145));
        verifyThumbnail(lib.at("sub/deeper/Cd.bmp"), QSize(256, 145));
        QVERIFY(!QFileInfo::exists(lib.at("a.bmp")));
        QVERIFY(form->cancelButton->isHidden());
        QVERIFY(!form->g_RunFlag);
        QVERIFY(leftoverDxf().isEmpty());
        // The page is rebuilt: the slot of ab.dwg now shows its new bitmap.
        QCOMPARE(slotHints(*form).mid(0, 2), QStringList({"a.dwg", "ab.dwg"}));
    }

    void treeCommandAnsweredNo()
    {
        Library lib;
        lib.drawing("ab.dwg");
        auto form = lib.open();
        lib.dialogs.answer(false);

        form->DWGDXFBMP2Click();

        QVERIFY(lib.runs().isEmpty());
        // The count shown along with the question must be cleared again when the user declines.
        QCOMPARE(form->statusLine->text(), QString());
        QVERIFY(form->cancelButton->isHidden());
        QVERIFY(!QFileInfo::exists(lib.at("ab.bmp")));
    }

    // Cancel while the first drawing converts: a conversion under way
    // completes; a converter that hangs is ended. Either way the loop stops.
    void cancelStopsTheTreeCommand_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<bool>("firstGetsAThumbnail");
        // The pause keeps the converter busy long enough for the click on Cancel to arrive in the
        // middle of the run.
        QTest::newRow("converter busy") << QByteArray("sleep 300\ndxf line.dxf\n") << true;
        QTest::newRow("converter hangs") << QByteArray("hang\n") << false;
    }

    void cancelStopsTheTreeCommand()
    {
        QFETCH(QByteArray, first);
        QFETCH(bool, firstGetsAThumbnail);
        Library lib;
        lib.drawing("part1.dwg", first);
        lib.drawing("part2.dwg");
        lib.drawing("part3.dwg");
        auto form = lib.open();
        // The window is shown so that the simulated click reaches a visible button.
        form->show();
        lib.dialogs.answer(true);
        bool clicked = false;
        {
            WhileRunning watch([&] {
                // Wait for the status of the first of three drawings, then click once. The click
                // is handled inside the command's own event processing, just as a real one would
                // be.
                if (!clicked && form->statusLine->text().startsWith("1 / 3")) {
                    clicked = true;
                    QTest::mouseClick(form->cancelButton, Qt::LeftButton);
                }
            });
            form->DWGDXFBMP2Click();
        }

        QVERIFY(clicked);
        // Only the first drawing was ever handed to the converter, in both rows.
        QCOMPARE(lib.convertedNames(), QStringList{"part1.dwg"});
        if (firstGetsAThumbnail)
            verifyThumbnail(lib.at("part1.bmp"), QSize(256, 145));
        else
            QVERIFY(!QFileInfo::exists(lib.at("part1.bmp")));
        QVERIFY(!QFileInfo::exists(lib.at("part2.bmp")));
        // Unlike after a normal end, the status line keeps its text, so the user can see that the
        // work was stopped.
        QCOMPARE(form->statusLine->text(), QStringLiteral("中止しました！"));
        QVERIFY(form->cancelButton->isHidden());
        QVERIFY(leftoverDxf().isEmpty());
    }

    // While one conversion command runs, the others do nothing; the rest of
    // the window still answers.
    void aSecondCommandDuringALoopDoesNothing()
    {
        Library lib;
        // The pauses give the watcher time to act while the loop is still running.
        lib.drawing("pipe1.dwg", "sleep 100\ndxf line.dxf\n");
        lib.drawing("pipe2.dwg", "sleep 100\ndxf line.dxf\n");
        auto form = lib.open();
        bool tried = false;
        bool itemsDisabled = false;
        {
            WhileRunning watch([&] {
                if (tried || !form->conversionRunning())
                    return;
                // Set before the calls below, so that a tick arriving while they run does not
                // start them again.
                tried = true;
                itemsDisabled = !form->viewDrawingItem->isEnabled() && !form->folderBitmapsItem->isEnabled()
                    && !form->treeBitmapsItem->isEnabled();
                // Should the tree command ask after all, it would get a yes and go ahead, and the
                // extra runs and the recorded dialog would give it away.
                lib.dialogs.answer(true);
                // The slots are called directly because trigger() does nothing on a disabled item;
                // the commands themselves must refuse to start.
                form->DWGDXFBMP2Click();
                form->DWGDXFBMP1Click();
                form->DWGDXF1Click();
                form->previewAsIsItem->trigger(); // the preview mode still changes
            });
            form->folderBitmapsItem->trigger();
        }

        QVERIFY(tried);
        QVERIFY(itemsDisabled);
        // Each drawing was converted once, in order, so the refused commands neither added runs
        // nor disturbed the loop.
        QCOMPARE(lib.convertedNames(), QStringList({"pipe1.dwg", "pipe2.dwg"}));
        QVERIFY(lib.dialogs.records().isEmpty());
        QVERIFY(!form->browser().clip());
        QVERIFY(form->viewDrawingItem->isEnabled() && form->folderBitmapsItem->isEnabled() && form->treeBitmapsItem->isEnabled());
    }

    void brokenConverterResultsGiveNoThumbnail_data()
    {
        QTest::addColumn<QByteArray>("instructions");
        QTest::newRow("exits 0 without a file") << QByteArray("exit 0\n");
        QTest::newRow("exits 1 without a file") << QByteArray("exit 1\n");
        QTest::newRow("writes a truncated DXF") << QByteArray("truncate line.dxf\n");
    }

    void brokenConverterResultsGiveNoThumbnail()
    {
        QFETCH(QByteArray, instructions);
        Library lib;
        // The broken drawing sorts first, so the thumbnail of good.dwg shows that the loop carries
        // on after a bad result.
        lib.drawing("broken.dwg", instructions);
        lib.drawing("good.dwg");
        auto form = lib.open();

        form->DWGDXFBMP1Click();

        QVERIFY(!QFileInfo::exists(lib.at("broken.bmp")));
        verifyThumbnail(lib.at("good.bmp"), QSize(256, 220));
        QVERIFY(leftoverDxf().isEmpty());
        // Messages are allowed here only under this title, and there may be none; a box from the
        // command itself would fail.
        for (const DialogRecord& record : lib.dialogs.records())
            QCOMPARE(record.title, QStringLiteral("DxfReport"));
    }

    // Blanks, quotes, "$", a line break and Japanese reach the converter as written.
    void aPathOfAnyCharactersArrivesIntact()
    {
        Library lib;
        const QString folder = QStringLiteral("a b \"q\" 'r' $HOME\nline");
        const QString name = QStringLiteral("図面 $(x) `y`.dwg");
        lib.drawing(folder + "/" + name);
        auto form = lib.open();
        QString handed;
        form->viewDxf = [&](const QString& dxf) { handed = dxf; };
        // As with the drawings, setting the index is not enough to list the folder, so
        // refreshFolder is called afterwards.
        form->folderList->setCurrentIndex(form->folderList->findText(folder));
        QCOMPARE(form->folderList->currentText(), folder);
        form->refreshFolder();
        selectDrawing(*form, name);

        form->DWGDXF1Click();

        // The full argument list in order. Folder and name arrive as separate, unquoted arguments,
        // so a blank or "$" in them means nothing special.
        const QStringList expected{lib.at(folder), platform::conversionFolder(), "ACAD2000", "DXF", "0", "0", name};
        QCOMPARE(lib.runs(), QList<QStringList>{expected});
        QCOMPARE(handed, platform::conversionFolder() + QStringLiteral("/図面 $(x) `y`.dxf"));
    }

    void registeringAConverter()
    {
        Library lib;
        auto form = lib.open(QString());
        // No file is created at this path: the choice is registered as it was given.
        const QString chosen = lib.home.file("my converter");
        lib.dialogs.answer(chosen);
        form->registerConverterItem->trigger();
        QCOMPARE(form->odaFullName, chosen);
        QCOMPARE(lib.dialogs.records().front().kind, QStringLiteral("chooseFile"));

        // The one scripted answer has been used, so this dialog counts as cancelled.
        form->ODAFileConverter1Click(); // cancelled: the registration stays
        QCOMPARE(form->odaFullName, chosen);

        QVERIFY(!form->showConverterItem->isChecked());
        form->ODAFileConverter2Click();
        QVERIFY(form->showConverterItem->isChecked());
        // Closing the window writes the settings. The checked item is stored as "1".
        form->close();
        QCOMPARE(storedSetting("ODA", "FullName"), chosen);
        QCOMPARE(storedSetting("ODA", "dispFlag"), QStringLiteral("1"));
    }
};

// As in the browsing tests, the macro supplies main(), and the moc code must follow in the same
// .cpp file as the class.
QTEST_MAIN(MainFormConversion)
#include "mainform_conversion_qtest.moc"
