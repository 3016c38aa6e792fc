// The conversion commands of the main window, run with the stand-in
// converter: view, folder and tree commands, their messages and status
// texts, Cancel, what a failing converter leads to, and the window staying
// usable while they run.
#include "app/commandline.h"
#include "app/conversioncommands.h"
#include "platform/folders.h"
#include "support/converters.h"
#include "support/fakeeditor.h"
#include "support/mainwindowfixture.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QtTest>

namespace {

// The expected message texts are spelled out here and compared word for word, so a changed wording
// in the program fails these tests.
const QString kConverterMissing = QStringLiteral("ODAFileConverter.exe が見つかりません．");
const QString kFileMissing = QStringLiteral("ファイルが見つかりません．");
const QString kNotConverted = QStringLiteral("DXF に変換できませんでした．");
const QString kQuestionTitle = QStringLiteral("DWG->DXF->BMP 変換");
const QString kTitle = QStringLiteral("Kestrel 1.2");

// A DXF of two lines across its extents.
const QByteArray kLinesDxf = "0\nSECTION\n2\nENTITIES\n"
                             "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n"
                             "0\nLINE\n8\n0\n10\n0\n20\n50\n11\n100\n21\n0\n"
                             "0\nENDSEC\n0\nEOF\n";

// A library whose one top folder is a fresh folder, with the stand-in
// converter registered and its runs logged.
struct Library {
    // home has to stay the first member: the constructor body takes the log path from it, and as
    // the first member it is also destroyed last.
    ProgramHome home;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;

    Library() { qputenv("TESSALINE_STANDIN_LOG", home.file("standin.log").toUtf8()); }
    ~Library() { qunsetenv("TESSALINE_STANDIN_LOG"); }

    QString top() const { return dir.path(); }
    QString at(const QString& path) const { return dir.filePath(path); }

    // A drawing that tells the stand-in what to do; line.dxf is written beside it.
    void drawing(const QString& path, const QByteArray& instructions = "dxf line.dxf\n") const
    {
        // A failing QVERIFY leaves only this helper, not the calling test. The failure is still
        // recorded, but the caller carries on with its next line.
        QVERIFY(writeFixtureFile(at(path), instructions));
        // The copy goes into the drawing's own folder, because the instructions name line.dxf
        // without a path. For sub/deeper/Cd.DWG it becomes sub/deeper/line.dxf.
        QVERIFY(writeFixtureFile(QFileInfo(at(path)).path() + "/line.dxf", kLinesDxf));
    }

    // Settings and folder list are written before the window is made, so drawings and registration
    // have to be in place by this call. Passing an empty string gives a window with no converter
    // registered.
    std::unique_ptr<MainWindow> open(const QString& converter = testconverters::standIn())
    {
        // DWG drawings only: the DXF files the stand-in copies from stay out of the lists.
        writeSettingsFile("[ODA]\nFullName=" + converter.toUtf8() + "\n[DWG]\nshowDxf=0\n");
        writeTopDirs({top()});
        return makeMainWindow();
    }

    // The argument lists of the stand-in's runs, in order.
    QList<QStringList> runs() const
    {
        // The log is read again on each call, so the result grows as further conversions finish.
        return testconverters::standInRuns(home.file("standin.log"));
    }
    // The drawing file names the stand-in was run for.
    QStringList convertedNames() const
    {
        QStringList names;
        // The drawing's name is the seventh argument, after two folders, version, format and two
        // flags. value() gives an empty string for a shorter list, so a malformed run shows up as
        // a mismatch instead of a crash.
        for (const QStringList& args : runs())
            names.append(args.value(6));
        return names;
    }
};

// The DXF files left in the conversion folder.
QStringList leftoverDxf()
{
    // View commands leave their DXF here on purpose, so an empty result is expected only after the
    // folder and tree commands.
    return QDir(platform::conversionFolder()).entryList({"*.dxf"}, QDir::Files);
}

// A thumbnail written by the program: an 8-bit BMP of size with something drawn.
void verifyThumbnail(const QString& path, QSize size)
{
    QImage image;
    // Naming the format makes the load fail for a file that has the right suffix but holds another
    // image type.
    QVERIFY2(image.load(path, "BMP"), qPrintable(path));
    QCOMPARE(image.size(), size);
    QCOMPARE(image.depth(), 8);
    // A correct size and depth would also fit a blank picture. The pixel count shows that the
    // lines were really drawn.
    QVERIFY(testconverters::litPixels(image) > 100);
}

// Runs tick every few milliseconds while the object lives, so that tick
// sees and acts on the window while a command runs.
class WhileRunning {
public:
    // tick usually captures locals of the test by reference, so they have to be declared before
    // this object and outlive it. The tests put it in an inner block to stop the ticks before the
    // results are checked.
    explicit WhileRunning(std::function<void()> tick)
    {
        // The timer is the sender, so its destruction also ends the connection. Ticks arrive only
        // while an event loop runs, which is what lets them observe a command from within the same
        // thread.
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start(2);
    }

private:
    QTimer m_timer;
};

void selectDrawing(MainWindow& form, const QString& name)
{
    // findText gives -1 for a name that is not listed, which clears the selection. The comparison
    // that follows then fails here instead of letting a command act on the wrong drawing.
    ui(form).drawingList->setCurrentIndex(ui(form).drawingList->findText(name));
    QCOMPARE(ui(form).drawingList->currentText(), name);
}

void selectFolder(MainWindow& form, const QString& folder)
{
    // The drawing list depends on the chosen folder, so a test that needs both calls this before
    // selectDrawing.
    chooseFolder(form, ui(form).folderList->findText(folder));
    QCOMPARE(ui(form).folderList->currentText(), folder);
}

// Waits until the command under way has ended (the window's event loop runs meanwhile).
void waitForCommand(MainWindow& form)
{
    QTRY_VERIFY_WITH_TIMEOUT(!form.conversions()->isRunning(), 60000);
}

// Chooses the menu item named command and waits until the command has ended.
void runCommand(MainWindow& form, const QString& command)
{
    // The item is looked up by its object name, which lets data rows choose a command by string. A
    // mistyped name stops at the check below instead of dereferencing null.
    QAction* item = form.findChild<QAction*>(command);
    QVERIFY(item);
    // The command can still be running when trigger() returns, so waiting is a separate step.
    // Tests that act in the middle of a command call trigger() themselves and skip this helper.
    item->trigger();
    waitForCommand(form);
}

// The boxes of kind, as "title|text".
QStringList boxesOf(const ScriptedDialogs& dialogs, const QString& kind)
{
    // Filtering by kind lets a test count the error boxes alone when a question box was shown by
    // the same command.
    QStringList found;
    for (const DialogRecord& record : dialogs.records())
        if (record.kind == kind)
            found << record.title + "|" + record.text;
    return found;
}

} // namespace

class MainWindowConversion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QFileInfo(testconverters::standIn()).isExecutable(), "build the stand-in"); }

    // Each view converts afresh: the DXF of an earlier view is never reused.
    void viewingConvertsAfreshEachTime()
    {
        Library lib;
        lib.drawing("Valve.dwg");
        auto form = lib.open();
        QStringList handed;
        // The callback takes the place of the viewer and records the path it is given, so no
        // viewer has to open.
        form->setViewDxf([&](const QString& dxf) { handed << dxf; });
        QStringList statusSeen;
        bool hourglass = false;
        {
            // The status text and the cursor are back to normal once a command ends, so they can
            // be observed only from inside it. Repeated texts are dropped, which is why two views
            // leave a single entry.
            WhileRunning watch([&] {
                if (!ui(*form).statusLine->text().isEmpty() && !statusSeen.contains(ui(*form).statusLine->text()))
                    statusSeen << ui(*form).statusLine->text();
                const QCursor* cursor = QGuiApplication::overrideCursor();
                // Once seen, the flag stays set, because later ticks may come when the cursor has
                // already been restored.
                hourglass = hourglass || (cursor && cursor->shape() == Qt::WaitCursor);
            });
            selectDrawing(*form, "Valve.dwg");
            runCommand(*form, "viewDrawingItem");
            runCommand(*form, "viewDrawingItem");
        }
        const QString expected = platform::conversionFolder() + "/Valve.dxf";
        QCOMPARE(handed, QStringList({expected, expected}));
        // Two runs in the log prove the second view converted again, since both views hand over
        // the same path.
        QCOMPARE(lib.runs().size(), 2);
        QCOMPARE(statusSeen, QStringList{"DWG->DXF 変換中... "});
        QVERIFY(hourglass);
        // Override cursors form a stack. After two commands it is empty only if each one that was
        // set has also been restored.
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(ui(*form).statusLine->text(), QString());
        QVERIFY(lib.dialogs.records().isEmpty());
        QVERIFY(QFileInfo::exists(expected)); // kept for the viewer, deleted at exit
    }

    // lib/X/same.dwg and lib/Y/same.dwg viewed one after the other: each
    // shows itself, and a conversion of Y that fails never shows X's DXF.
    void sameNamedDrawingsInTwoFoldersShowThemselves()
    {
        Library lib;
        // Both drawings convert to the same path, same.dxf in the conversion folder. A trailing
        // DXF comment, group 999, marks whose content it is without changing the drawing.
        QVERIFY(writeFixtureFile(lib.at("X/x.dxf"), kLinesDxf + "999\nX\n"));
        QVERIFY(writeFixtureFile(lib.at("Y/y.dxf"), kLinesDxf + "999\nY\n"));
        QVERIFY(writeFixtureFile(lib.at("X/same.dwg"), "dxf x.dxf\n"));
        QVERIFY(writeFixtureFile(lib.at("Y/same.dwg"), "stderr cannot read the drawing\nexit 1\n"));
        auto form = lib.open();
        QByteArrayList shown;
        // The content is read at the moment of viewing, since the next conversion writes to the
        // same path. Its last two bytes are the mark, such as X and a line feed.
        form->setViewDxf([&](const QString& dxf) { shown << readFixtureFile(dxf).right(2); });
        const auto view = [&](const QString& folder) {
            selectFolder(*form, folder);
            selectDrawing(*form, "same.dwg");
            runCommand(*form, "viewDrawingItem");
        };

        view("X");
        view("Y");
        // The failed view of Y must add nothing here. A second X entry would mean that the DXF
        // left by the first view was shown under Y's name.
        QCOMPARE(shown, QByteArrayList{"X\n"});
        QCOMPARE(lib.dialogs.boxes(), QStringList{kTitle + "|" + lib.at("Y/same.dwg") + "\n" + kNotConverted
                                                  + "\ncannot read the drawing"});
        // Y now converts, so the last two views check that each folder's content replaces the
        // other's in both directions.
        QVERIFY(writeFixtureFile(lib.at("Y/same.dwg"), "dxf y.dxf\n"));
        view("Y");
        view("X");
        QCOMPARE(shown, QByteArrayList({"X\n", "Y\n", "X\n"}));
    }

    // A DWG named on the command line is converted afresh each time; what
    // stops it is told in the same boxes as the view command's.
    void viewingFromTheCommandLine()
    {
        Library lib;
        // The quotation marks and the Japanese character check that the name gets through to the
        // converter and back into the DXF path unchanged.
        lib.drawing("弁 \"1\".dwg");
        const QString converter = testconverters::standIn();
        const QString expected = platform::conversionFolder() + "/弁 \"1\".dxf";

        QCOMPARE(app::DxfForViewing(lib.at("弁 \"1\".dwg"), converter, nullptr), expected);
        QCOMPARE(app::DxfForViewing(lib.at("弁 \"1\".dwg"), converter, nullptr), expected);
        QCOMPARE(lib.runs().size(), 2);
        QCOMPARE(lib.runs().first().value(6), QString("弁 \"1\".dwg"));
        // A DXF path comes back as given. No file of that name exists here, yet no box is expected
        // for it in the list below.
        QCOMPARE(app::DxfForViewing(lib.at("drawing.dxf"), converter, nullptr), lib.at("drawing.dxf"));

        // From here each call fails for a different reason, returns an empty string and adds one
        // box. The boxes are compared in this order.
        QCOMPARE(app::DxfForViewing(lib.at("gone.dwg"), converter, nullptr), QString());
        // The converter reports success but writes nothing, so the box names the DXF that should
        // have appeared and not the drawing.
        lib.drawing("empty.dwg", "exit 0\n");
        QCOMPARE(app::DxfForViewing(lib.at("empty.dwg"), converter, nullptr), QString());
        QCOMPARE(app::DxfForViewing(lib.at("弁 \"1\".dwg"), lib.at("no-converter"), nullptr), QString());
        QCOMPARE(lib.dialogs.boxes(),
                 QStringList({kTitle + "|" + lib.at("gone.dwg") + "\n" + kFileMissing,
                              kTitle + "|" + platform::conversionFolder() + "/empty.dxf\n" + kFileMissing,
                              kTitle + "|" + kConverterMissing}));
    }

    void viewingWithNothingToView_data()
    {
        QTest::addColumn<QByteArray>("instructions");
        QTest::addColumn<bool>("removeDrawing");
        // Rows are built before the test has made its Library, so temporary paths are unknown here
        // and are filled in from the placeholders later.
        QTest::addColumn<QString>("message"); // {top}: the top folder, {convert}: the conversion folder
        QTest::newRow("drawing gone since listed") << QByteArray("dxf line.dxf\n") << true
                                                   << "{top}/Valve.dwg\n" + kFileMissing;
        QTest::newRow("converter wrote nothing") << QByteArray("exit 0\n") << false
                                                 << "{convert}/Valve.dxf\n" + kFileMissing;
        QTest::newRow("converter gave its reason")
            << QByteArray("stderr Valve.dwg: table index is out of bounds\nexit 1\n") << false
            << "{top}/Valve.dwg\n" + kNotConverted + "\nValve.dwg: table index is out of bounds";
        // With nothing on the error output, the exit code takes the place of the reason: exit 4
        // gives the last line 終了コード 4.
        QTest::newRow("converter failed silently") << QByteArray("exit 4\n") << false
                                                   << "{top}/Valve.dwg\n" + kNotConverted + "\n終了コード 4";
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
        form->setViewDxf([&](const QString&) { handed = true; });
        // The file goes only after the window has listed it, so the command still finds a selected
        // name and has to notice the loss itself.
        if (removeDrawing)
            QFile::remove(lib.at("Valve.dwg"));

        runCommand(*form, "viewDrawingItem");

        QVERIFY(!handed);
        message.replace("{top}", lib.top()).replace("{convert}", platform::conversionFolder());
        QCOMPARE(lib.dialogs.boxes(), QStringList{kTitle + "|" + message});
        QCOMPARE(ui(*form).statusLine->text(), QString());
        // The items are disabled while a command runs, so this checks that a failed view releases
        // them again.
        QVERIFY(ui(*form).viewDrawingItem->isEnabled());
    }

    void missingConverter_data()
    {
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
        // The registered path lies in a folder that is never created, so the converter is missing
        // for all three commands.
        auto form = lib.open(lib.at("gone/ODAFileConverter"));

        runCommand(*form, command);

        QCOMPARE(lib.dialogs.boxes(), QStringList{kTitle + "|" + kConverterMissing});
        // The log stays empty and no thumbnail appears, so the command gave up before it started
        // anything.
        QVERIFY(lib.runs().isEmpty());
        QVERIFY(ui(*form).cancelButton->isHidden());
        QVERIFY(!QFileInfo::exists(lib.at("Valve.bmp")));
    }

    void folderCommandWithoutDrawings()
    {
        Library lib;
        auto form = lib.open();
        runCommand(*form, "folderBitmapsItem");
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
        // Three drawings are needed to tell one box for the command from one box for each drawing.
        for (const char* name : {"valve1.dwg", "valve2.dwg", "valve3.dwg"})
            lib.drawing(name);
        const QString notAProgram = lib.home.file("converter.txt");
        QVERIFY(writeFixtureFile(notAProgram, "not a program\n"));
        // The execute bit makes the text file look like a program by its permissions, so the
        // failure comes from the attempt to start it and not from a missing converter.
        QFile::setPermissions(notAProgram, QFile::permissions(notAProgram) | QFile::ExeOwner);
        auto form = lib.open(notAProgram);
        lib.dialogs.answer(true);

        runCommand(*form, command);

        // The question was shown as well, so only the boxes of kind error are counted.
        QCOMPARE(boxesOf(lib.dialogs, "error"), QStringList{"エラー|起動に失敗しました．"});
        QVERIFY(!QFileInfo::exists(lib.at("valve1.bmp")));
        QVERIFY(ui(*form).cancelButton->isHidden());
        QVERIFY(ui(*form).folderBitmapsItem->isEnabled());
    }

    // The folder command asks first, with the number of drawings that show
    // no picture, converts only those and has a Cancel button.
    void folderCommandConvertsOnlyDrawingsWithoutAPicture()
    {
        Library lib;
        lib.drawing("pump01.dwg");
        lib.drawing("pump02.dwg");
        lib.drawing("pump03.dwg");
        // A file with the right name is not enough: these bytes do not decode as an image, so
        // pump01 counts as having no picture. pump03 has a real PNG and is left out, which gives 2
        // of 3 drawings.
        QVERIFY(writeFixtureFile(lib.at("pump01.bmp"), "old")); // no picture: made anew
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QVERIFY(picture.save(lib.at("pump03.png")));
        auto form = lib.open();
        QString statusAtQuestion;
        bool buttonAtQuestion = false;
        // The hook runs while a box is being shown, which is the one moment when the status "2
        // Files" and the Cancel button can be checked together with the question.
        lib.dialogs.onShow = [&](const DialogRecord&) {
            statusAtQuestion = ui(*form).statusLine->text();
            // The window is not shown in this test, so isVisible() would be false in any case.
            // isVisibleTo asks whether the button would show if the window did.
            buttonAtQuestion = ui(*form).cancelButton->isVisibleTo(form.get());
        };
        // Answers are queued ahead of the command, because the question comes up while runCommand
        // is still waiting.
        lib.dialogs.answer(true);
        QStringList statusSeen;
        bool hourglass = false;
        {
            WhileRunning watch([&] {
                const QString text = ui(*form).statusLine->text();
                if (!text.isEmpty() && !statusSeen.contains(text))
                    statusSeen << text;
                const QCursor* cursor = QGuiApplication::overrideCursor();
                hourglass = hourglass || (cursor && cursor->shape() == Qt::WaitCursor);
            });
            runCommand(*form, "folderBitmapsItem");
        }

        QCOMPARE(lib.dialogs.boxes(), QStringList{kQuestionTitle + "|2 ファイルあります。実行しますか？"});
        QCOMPARE(statusAtQuestion, QStringLiteral("2 Files"));
        QVERIFY(buttonAtQuestion);
        QCOMPARE(lib.convertedNames(), QStringList({"pump01.dwg", "pump02.dwg"}));
        // The folder command makes thumbnails of 256 by 220, while the tree command makes them 256
        // by 145, so the size also tells which command wrote a file.
        verifyThumbnail(lib.at("pump01.bmp"), QSize(256, 220));
        verifyThumbnail(lib.at("pump02.bmp"), QSize(256, 220));
        QVERIFY(!QFileInfo::exists(lib.at("pump03.bmp")));
        // The counter runs over the drawings to convert and not over the folder: 1/2 and 2/2,
        // although three drawings are listed.
        QCOMPARE(statusSeen, QStringList({"1/2 DWG->DXF->BMP 変換中... ", "2/2 DWG->DXF->BMP 変換中... "}));
        QVERIFY(hourglass);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(ui(*form).statusLine->text(), QString());
        QVERIFY(ui(*form).cancelButton->isHidden());
        // Unlike a view, this command needs the DXF only until the bitmap is drawn, so none may
        // remain.
        QVERIFY(leftoverDxf().isEmpty());
    }

    // The length includes the extension: a.dwg has five characters and is passed over, ab.dwg and
    // Cd.DWG have six and are converted. With pictured.dwg already illustrated, 2 of the 4
    // drawings remain.
    void treeCommandConvertsNamesLongerThanFiveCharacters()
    {
        Library lib;
        lib.drawing("a.dwg");
        lib.drawing("ab.dwg");
        // Two levels down and with an upper-case extension, this drawing checks that the walk
        // descends fully and ignores the case of the suffix.
        lib.drawing("sub/deeper/Cd.DWG");
        lib.drawing("sub/pictured.dwg");
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QVERIFY(picture.save(lib.at("sub/pictured.bmp")));
        auto form = lib.open();
        QString statusAtQuestion;
        bool buttonAtQuestion = false;
        lib.dialogs.onShow = [&](const DialogRecord&) {
            statusAtQuestion = ui(*form).statusLine->text();
            buttonAtQuestion = ui(*form).cancelButton->isVisibleTo(form.get());
        };
        lib.dialogs.answer(true);

        runCommand(*form, "treeBitmapsItem");

        QCOMPARE(lib.dialogs.boxes(), QStringList{kQuestionTitle + "|2 ファイルあります。実行しますか？"});
        QCOMPARE(statusAtQuestion, QStringLiteral("2 Files"));
        QVERIFY(buttonAtQuestion);
        // The drawing in the top folder comes before those in subfolders, and names keep the case
        // they have on disk.
        QCOMPARE(lib.convertedNames(), QStringList({"ab.dwg", "Cd.DWG"}));
        verifyThumbnail(lib.at("ab.bmp"), QSize(256, 145));
        verifyThumbnail(lib.at("sub/deeper/Cd.bmp"), QSize(256, 145));
        // The short name is skipped without a message: it is missing from the count in the
        // question and gets no bitmap.
        QVERIFY(!QFileInfo::exists(lib.at("a.bmp")));
        QCOMPARE(QImage(lib.at("sub/pictured.bmp")).size(), QSize(30, 20)); // left as it was
        QVERIFY(ui(*form).cancelButton->isHidden());
        QVERIFY(leftoverDxf().isEmpty());
        // The page is rebuilt: the slot of ab.dwg now shows its new bitmap.
        QCOMPARE(slotHints(*form).mid(0, 2), QStringList({"a.dwg", "ab.dwg"}));
    }

    void answeredNo_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("folder") << "folderBitmapsItem";
        QTest::newRow("tree") << "treeBitmapsItem";
    }

    void answeredNo()
    {
        QFETCH(QString, command);
        Library lib;
        // The name has six characters so that the tree command counts it too. With a.dwg that row
        // would have nothing to ask about.
        lib.drawing("ab.dwg");
        auto form = lib.open();
        lib.dialogs.answer(false);

        runCommand(*form, command);

        QCOMPARE(lib.dialogs.boxes(), QStringList{kQuestionTitle + "|1 ファイルあります。実行しますか？"});
        QVERIFY(lib.runs().isEmpty());
        // The count shown with the question must be cleared after a refusal, not only after a
        // finished run.
        QCOMPARE(ui(*form).statusLine->text(), QString());
        QVERIFY(ui(*form).cancelButton->isHidden());
        QVERIFY(!QFileInfo::exists(lib.at("ab.bmp")));
    }

    // Cancel while the first drawing converts: the drawing under way
    // completes (also when it takes more than 2 s), a converter that hangs
    // is ended at its time limit; either way the command stops there.
    void cancelStopsTheCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<bool>("firstGetsAThumbnail");
        QTest::addColumn<int>("timeLimitMs");
        // The first drawing takes 2.5 seconds against a limit of 60, so it finishes after the
        // click and keeps its thumbnail. In the hanging row the limit of 1.5 seconds ends the
        // converter and no thumbnail appears.
        QTest::newRow("tree, converter busy")
            << "treeBitmapsItem" << QByteArray("sleep 2500\ndxf line.dxf\n") << true << 60000;
        QTest::newRow("tree, converter hangs") << "treeBitmapsItem" << QByteArray("hang\n") << false << 1500;
        QTest::newRow("folder, converter busy")
            << "folderBitmapsItem" << QByteArray("sleep 2500\ndxf line.dxf\n") << true << 60000;
    }

    void cancelStopsTheCommand()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, first);
        QFETCH(bool, firstGetsAThumbnail);
        QFETCH(int, timeLimitMs);
        Library lib;
        lib.drawing("part1.dwg", first);
        lib.drawing("part2.dwg");
        lib.drawing("part3.dwg");
        auto form = lib.open();
        // The limit is set on the window's own command object before the command starts, which
        // keeps the hanging row short.
        form->conversions()->setTimeLimit(timeLimitMs);
        // Shown so that the simulated click goes to a button that is really visible.
        form->show();
        lib.dialogs.answer(true);
        bool clicked = false;
        {
            WhileRunning watch([&] {
                const QString text = ui(*form).statusLine->text();
                // The tree command writes its counter as "1 / 3" and the folder command as "1/3",
                // so both forms are accepted. The flag keeps later ticks from clicking again.
                if (!clicked && (text.startsWith("1 / 3") || text.startsWith("1/3"))) {
                    clicked = true;
                    QTest::mouseClick(ui(*form).cancelButton, Qt::LeftButton);
                }
            });
            runCommand(*form, command);
        }

        // Without this check, a status text that never matched would let the command run through
        // and the failures below would mislead.
        QVERIFY(clicked);
        // Only part1 was handed to the converter, so the click stopped the loop before the second
        // drawing began.
        QCOMPARE(lib.convertedNames(), QStringList{"part1.dwg"});
        if (firstGetsAThumbnail)
            verifyThumbnail(lib.at("part1.bmp"), QSize(256, command == "folderBitmapsItem" ? 220 : 145));
        else
            QVERIFY(!QFileInfo::exists(lib.at("part1.bmp")));
        QVERIFY(!QFileInfo::exists(lib.at("part2.bmp")));
        QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("中止しました！"));
        QVERIFY(ui(*form).cancelButton->isHidden());
        QVERIFY(leftoverDxf().isEmpty());
        // An empty list means that no process working on this library survived, the hanging
        // converter included.
        QCOMPARE(testconverters::processesLeft(lib.top()), QList<qint64>());
    }

    // While one conversion command runs, the others do nothing; the rest of
    // the window still answers.
    void aSecondCommandDuringALoopDoesNothing()
    {
        Library lib;
        // The pause of 100 ms is long against ticks of 2 ms, so the watcher reliably meets the
        // first conversion under way.
        lib.drawing("pipe1.dwg", "sleep 100\ndxf line.dxf\n");
        lib.drawing("pipe2.dwg", "sleep 100\ndxf line.dxf\n");
        auto form = lib.open();
        lib.dialogs.answer(true);
        bool tried = false;
        bool itemsDisabled = false;
        {
            WhileRunning watch([&] {
                if (tried || !ui(*form).statusLine->text().startsWith("1/2"))
                    return;
                // Set before the calls, so that each of them is tried once even if another tick
                // arrives later in the same conversion.
                tried = true;
                itemsDisabled = !ui(*form).viewDrawingItem->isEnabled() && !ui(*form).folderBitmapsItem->isEnabled()
                    && !ui(*form).treeBitmapsItem->isEnabled();
                // Direct calls go past the disabled menu items and reach the commands' own check
                // for a running conversion. Without that check, extra names would appear in the
                // log or a second question among the boxes.
                form->conversions()->convertTree();
                form->conversions()->convertFolder();
                form->conversions()->viewSelected();
                ui(*form).previewAsIsItem->trigger(); // the preview mode still changes
            });
            runCommand(*form, "folderBitmapsItem");
        }

        QVERIFY(tried);
        QVERIFY(itemsDisabled);
        QCOMPARE(lib.convertedNames(), QStringList({"pipe1.dwg", "pipe2.dwg"}));
        QCOMPARE(lib.dialogs.records().size(), 1); // the one question
        QVERIFY(!form->browser().clip());
        // All three items have to come back, not just the one that was used to start the command.
        QVERIFY(ui(*form).viewDrawingItem->isEnabled() && ui(*form).folderBitmapsItem->isEnabled() && ui(*form).treeBitmapsItem->isEnabled());
    }

    // Drawings that give no thumbnail are listed with the reason in one
    // file, which the user is offered to open; the command goes on.
    void failuresAreListedWithTheirReasons_data()
    {
        QTest::addColumn<QByteArray>("instructions");
        QTest::addColumn<QString>("reason"); // {convert}: the conversion folder
        // With exit code 0 the reason is the missing output file, with any other code the
        // converter's own text or, failing that, the code.
        QTest::newRow("exits 0 without a file") << QByteArray("exit 0\n") << "{convert}/broken.dxf " + kFileMissing;
        QTest::newRow("exits 1 without a file") << QByteArray("exit 1\n") << "終了コード 1";
        QTest::newRow("says why") << QByteArray("stderr broken.dwg: table index is out of bounds\nexit 1\n")
                                  << "broken.dwg: table index is out of bounds";
        // Here the converter does leave a file, so the row covers a failure that shows only after
        // conversion. Just the start of the reason is given, because the comparison tests the
        // beginning of the line.
        QTest::newRow("writes a truncated DXF") << QByteArray("truncate line.dxf\n") << "DxfReport";
    }

    void failuresAreListedWithTheirReasons()
    {
        QFETCH(QByteArray, instructions);
        QFETCH(QString, reason);
        Library lib;
        reason.replace("{convert}", platform::conversionFolder());
        FakeEditor editor;
        // The broken drawing sorts before the good one, so the thumbnail of good.dwg proves that
        // the command went on after a failure.
        lib.drawing("broken.dwg", instructions);
        lib.drawing("good.dwg");
        auto form = lib.open();
        // Two answers are queued because two questions follow: the first starts the conversion,
        // the second opens the list of failures.
        lib.dialogs.answer(true);
        lib.dialogs.answer(true);

        runCommand(*form, "folderBitmapsItem");

        QVERIFY(!QFileInfo::exists(lib.at("broken.bmp")));
        verifyThumbnail(lib.at("good.bmp"), QSize(256, 220));
        QVERIFY(leftoverDxf().isEmpty());
        QCOMPARE(lib.dialogs.boxes(), QStringList({kQuestionTitle + "|2 ファイルあります。実行しますか？",
                                                   kQuestionTitle + "|1 ファイルを変換できませんでした。一覧を開きますか？"}));
        const QString list = app::ConversionCommands::failureListPath();
        QCOMPARE(editor.opened, QStringList{list});
        const QString listed = QString::fromUtf8(readFixtureFile(list));
        // A line holds the drawing's full path, a tab and the reason.
        QVERIFY2(listed.startsWith(lib.at("broken.dwg") + "\t" + reason), qPrintable(listed));
        // One line feed means one entry: good.dwg is not listed, and the reason itself adds no
        // further line.
        QCOMPARE(listed.count('\n'), 1);
    }

    // Blanks, quotes, "$", a line break and Japanese reach the converter as written.
    void aPathOfAnyCharactersArrivesIntact()
    {
        Library lib;
        // Each of these characters would be changed or would split the path if the command line
        // went through a shell. The line break is part of the folder's name.
        const QString folder = QStringLiteral("a b \"q\" 'r' $HOME\nline");
        const QString name = QStringLiteral("図面 $(x) `y`.dwg");
        lib.drawing(folder + "/" + name);
        auto form = lib.open();
        QString handed;
        form->setViewDxf([&](const QString& dxf) { handed = dxf; });
        selectFolder(*form, folder);
        selectDrawing(*form, name);

        runCommand(*form, "viewDrawingItem");

        // The whole argument list is compared, so a path that was quoted, escaped or cut in two
        // would show. runs() must hold exactly this one list.
        const QStringList expected{lib.at(folder), platform::conversionFolder(), "ACAD2000", "DXF", "0", "0", name};
        QCOMPARE(lib.runs(), QList<QStringList>{expected});
        QCOMPARE(handed, platform::conversionFolder() + QStringLiteral("/図面 $(x) `y`.dxf"));
    }

    // "?", "*" and ";" are legal in names: each drawing is converted once,
    // as itself, and gets its own thumbnail.
    void namesThatLookLikePatternsConvertTheirOwnDrawing()
    {
        Library lib;
        // Read as a pattern, s*.dwg would also take in st.dwg, v?.dwg would take in v1.dwg, and
        // a;b.dwg would fall apart at the semicolon and reach b.dwg. Each trap has its victim in
        // the same folder.
        const QStringList names{"a;b.dwg", "b.dwg", "s*.dwg", "st.dwg", "v1.dwg", "v?.dwg"};
        for (const QString& name : names)
            lib.drawing(name);
        auto form = lib.open();
        lib.dialogs.answer(true);

        runCommand(*form, "folderBitmapsItem");

        QStringList converted = lib.convertedNames();
        // Only the set of names and their number matter here, so both lists are sorted. A drawing
        // converted twice would still make them differ.
        converted.sort();
        QStringList expected = names;
        expected.sort();
        QCOMPARE(converted, expected);
        // completeBaseName drops just the last suffix, so a;b.dwg has to have its own bitmap
        // a;b.bmp beside that of b.dwg.
        for (const QString& name : names)
            verifyThumbnail(lib.at(QFileInfo(name).completeBaseName() + ".bmp"), QSize(256, 220));
    }

    // Closing the program while a converter runs ends it and every process
    // it started.
    void closingTheProgramEndsTheConverter_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("view") << "viewDrawingItem";
        QTest::newRow("folder") << "folderBitmapsItem";
    }

    void closingTheProgramEndsTheConverter()
    {
        QFETCH(QString, command);
        Library lib;
        lib.drawing("Valve.dwg", "spawn kid.pid\nhang\n");
        auto form = lib.open();
        form->show();
        // Only the folder command asks a question; for the view command this answer stays unused.
        lib.dialogs.answer(true);
        selectDrawing(*form, "Valve.dwg");
        // Triggered directly, since runCommand would wait for a converter that does not finish by
        // itself.
        form->findChild<QAction*>(command)->trigger();
        // The file kid.pid shows that the child exists. Closing earlier could pass without there
        // being anything to end.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lib.at("kid.pid")), 30000);
        // Makes the later check meaningful: processes are found for this folder now, so an empty
        // list after closing means they were ended.
        QVERIFY(!testconverters::processesMentioning(lib.top()).isEmpty());

        form->close();

        QCOMPARE(testconverters::processesLeft(lib.top()), QList<qint64>());
        QVERIFY(!QGuiApplication::overrideCursor());
        // The window object is destroyed only after the checks, so it is close() and not the
        // destructor that has to end the processes.
        form.reset();
    }

    // While a drawing converts, a paging click is taken and the next page
    // shown; the conversion goes on meanwhile.
    void pagingWorksWhileAConversionRuns()
    {
        Library lib;
        // The first conversion waits until a file named go appears, so the test decides how long
        // it lasts and does not depend on timing.
        lib.drawing("d001.dwg", "waitfor go\ndxf line.dxf\n");
        // The number is padded to three digits, giving d002.dwg to d032.dwg, so sorting by name is
        // sorting by number. With d001 there are 32 drawings, which fill one page and start a
        // second.
        for (int i = 2; i <= 32; ++i)
            QVERIFY(writeFixtureFile(lib.at(QStringLiteral("d%1.dwg").arg(i, 3, 10, QLatin1Char('0'))),
                                     "dxf line.dxf\n"));
        auto form = lib.open();
        form->show();
        QCOMPARE(ui(*form).pageLabel->text(), QStringLiteral("1 / 2"));
        lib.dialogs.answer(true);
        ui(*form).folderBitmapsItem->trigger();
        // The click has to fall into the first conversion, and this status text is the sign that
        // it has begun.
        QTRY_VERIFY_WITH_TIMEOUT(ui(*form).statusLine->text().startsWith("1/32"), 30000);

        QTest::mousePress(ui(*form).pageForward, Qt::LeftButton);
        QTest::mouseRelease(ui(*form).pageForward, Qt::LeftButton);
        QTRY_COMPARE(ui(*form).pageLabel->text(), QStringLiteral("2 / 2"));
        // The second page begins with d031, so a page holds 30 drawings and the remaining two are
        // on this one.
        QCOMPARE(slotHints(*form).first(), QStringLiteral("d031.dwg"));
        // The page changed while the converter was still held back, which shows that paging did
        // not wait for it.
        QVERIFY(form->conversions()->isRunning());

        // Creating the file releases the first drawing, and the command then works through all 32.
        QVERIFY(writeFixtureFile(lib.at("go")));
        waitForCommand(*form);
        QCOMPARE(lib.convertedNames().size(), 32);
        verifyThumbnail(lib.at("d001.bmp"), QSize(256, 220));
    }

    void registeringAConverter()
    {
        Library lib;
        // The empty string leaves no converter registered, so the path checked below can come only
        // from the dialog.
        auto form = lib.open(QString());
        // No file of this name is created, and the chosen path is expected back unchanged, with
        // its blank.
        const QString chosen = lib.home.file("my converter");
        lib.dialogs.answer(chosen);
        ui(*form).registerConverterItem->trigger();
        QCOMPARE(form->registeredConverter(), chosen);
        QCOMPARE(lib.dialogs.records().front().kind, QStringLiteral("chooseFile"));

        // Only one answer was queued, so this second dialog gets none.
        ui(*form).registerConverterItem->trigger(); // cancelled: the registration stays
        QCOMPARE(form->registeredConverter(), chosen);

        QVERIFY(!ui(*form).showConverterItem->isChecked());
        ui(*form).showConverterItem->trigger();
        QVERIFY(ui(*form).showConverterItem->isChecked());
        // The stored values are read after closing, by which time the window must have written
        // both the path and the state of the menu item.
        form->close();
        QCOMPARE(storedSetting("ODA", "FullName"), chosen);
        QCOMPARE(storedSetting("ODA", "dispFlag"), QStringLiteral("1"));
    }
};

// No environment has to be prepared before the application object exists, so the ready-made main
// of Qt Test is enough here.
QTEST_MAIN(MainWindowConversion)
#include "mainwindow_conversion_qtest.moc"
