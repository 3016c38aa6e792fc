// Drawings whose file names are not UTF-8 (a code page 932 name unpacked from
// a Windows archive, a stray byte) in the real main window: listed with the
// others, shown by the name the user reads, described, and viewed: the view
// command converts exactly that file and the viewer opens what came of it.
#include "platform/filenames.h"
#include "app/conversioncommands.h"
#include "platform/folders.h"
#include "support/bytenames.h"
#include "support/converters.h"
#include "support/mainwindowfixture.h"
#include "viewer/viewerwindow.h"

#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Three lines: what the converter gives for テスト.dwg and nothing else.
const QByteArray kThreeLinesDxf = "0\nSECTION\n2\nENTITIES\n"
                                  "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n"
                                  "0\nLINE\n8\n0\n10\n0\n20\n50\n11\n100\n21\n0\n"
                                  "0\nLINE\n8\n0\n10\n0\n20\n25\n11\n100\n21\n25\n"
                                  "0\nENDSEC\n0\nEOF\n";
const QByteArray kOneLineDxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"
                               "0\nENDSEC\n0\nEOF\n";

const QString kShownName = QStringLiteral("テスト.dwg");
const QString kStrayShown = QStringLiteral("stray\uFFFD.dwg");

// Nine UTF-8 drawings, テスト.dwg in code page 932 and a name with a stray
// byte in the top folder, each an instruction file for the stand-in converter;
// a description file in code page 932 that describes テスト.
struct ByteNamedLibrary {
    ProgramHome home;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;

    ByteNamedLibrary()
    {
        qputenv("TESSALINE_STANDIN_LOG", home.file("standin.log").toUtf8());
        const QByteArray base = QFile::encodeName(dir.path()) + '/';
        writeFixtureFile(dir.filePath("three.dxf"), kThreeLinesDxf);
        writeFixtureFile(dir.filePath("one.dxf"), kOneLineDxf);
        const QByteArray other = "dxf " + QFile::encodeName(dir.filePath("one.dxf")) + "\n";
        for (const QString& name : makeDrawings(dir.path(), 9))
            writeFixtureFile(dir.filePath(name), other);
        bytenames::writeFile(base + bytenames::kCp932DrawingName,
                             "dxf " + QFile::encodeName(dir.filePath("three.dxf")) + "\n");
        bytenames::writeFile(base + "stray\xff.dwg", other);
        // "テスト,試験図面" in code page 932.
        bytenames::writeFile(base + "KestrelHint.txt", "\x83\x65\x83\x58\x83\x67,\x8e\x8e\x8c\xb1\x90\x7d\x96\xca\r\n");
    }
    ~ByteNamedLibrary()
    {
        qunsetenv("TESSALINE_STANDIN_LOG");
        bytenames::removeTree(dir.path());
    }

    std::unique_ptr<MainWindow> open()
    {
        // The stand-in's DXF files lie beside the drawings: DWG drawings only.
        writeSettingsFile("[ODA]\nFullName=" + testconverters::standIn().toUtf8() + "\n[DWG]\nshowDxf=0\n");
        writeTopDirs({dir.path()});
        return makeMainWindow();
    }

    // The argument lists of the stand-in's runs.
    QList<QStringList> runs() const
    {
        return testconverters::standInRuns(home.file("standin.log"));
    }
};

int slotShowing(const MainWindow& form, const QString& hint)
{
    return int(slotHints(form).indexOf(hint));
}

} // namespace

class MainWindowFileNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Names are shown decoded in the ANSI code page of the settings.
        qputenv("TESSALINE_ANSI_CODEPAGE", "932");
        QVERIFY2(QFileInfo(testconverters::standIn()).isExecutable(), "build the stand-in");
    }

    void everyDrawingIsListedByTheNameShown()
    {
        ByteNamedLibrary lib;
        auto form = lib.open();
        QCOMPARE(ui(*form).drawingList->count(), 11);
        const QStringList items = comboItems(ui(*form).drawingList);
        QVERIFY(items.contains(kShownName));
        QVERIFY(items.contains(kStrayShown));
        QVERIFY(slotShowing(*form, kShownName) >= 0);
        QVERIFY(slotShowing(*form, kStrayShown) >= 0);
    }

    // The status line: the description file names テスト as Windows wrote it;
    // the other drawing shows its time and the name shown.
    void theStatusLineDescribesThem()
    {
        ByteNamedLibrary lib;
        auto form = lib.open();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        movePointerOverSlot(*form, slotShowing(*form, kShownName));
        QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("試験図面"));
        movePointerOverSlot(*form, slotShowing(*form, kStrayShown));
        QVERIFY2(ui(*form).statusLine->text().endsWith(QStringLiteral("] ") + kStrayShown),
                 qPrintable(ui(*form).statusLine->text()));
    }

    // The view command converts that very file (its instructions name the
    // three-line DXF) and the viewer opens the DXF of the drawing's own bytes,
    // titled by the name shown.
    void viewingConvertsAndOpensThatFile()
    {
        ByteNamedLibrary lib;
        auto form = lib.open();
        ViewerWindow viewer;
        QStringList handed;
        form->setViewDxf([&](const QString& dxf) {
            handed << dxf;
            viewer.openDrawing(dxf);
        });
        const int chosen = ui(*form).drawingList->findText(kShownName);
        QVERIFY(chosen >= 0);
        ui(*form).drawingList->setCurrentIndex(chosen);
        emit ui(*form).drawingList->activated(chosen);  // as the user's choice in the list
        QCOMPARE(ui(*form).drawingList->currentText(), kShownName);
        QAction* view = form->findChild<QAction*>("viewDrawingItem");
        QVERIFY(view);
        view->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!handed.isEmpty(), 30000);

        const QByteArray expected = QFile::encodeName(platform::conversionFolder()) + "/\x83\x65\x83\x58\x83\x67.dxf";
        QCOMPARE(platform::fileNameToBytes(handed.value(0)), expected);
        QCOMPARE(lib.runs().size(), 1);
        QCOMPARE(lib.runs()[0].value(6), kShownName);  // the converter's own view of the name
        QVERIFY(lib.dialogs.records().isEmpty());
        QTRY_VERIFY(viewer.isVisible());
        QTRY_VERIFY2(viewer.windowTitle().startsWith(QStringLiteral("テスト.dxf ( ")),
                     qPrintable(viewer.windowTitle()));
        QCOMPARE(viewer.store().DrawLines.size(), size_t(3));
        platform::removeFile(handed.value(0));
    }

    // The folder's thumbnails are made for them too, as BMP files of the
    // drawings' own bytes beside them.
    void folderPicturesAreMadeBesideThem()
    {
        ByteNamedLibrary lib;
        auto form = lib.open();
        lib.dialogs.answer(true);
        QAction* command = form->findChild<QAction*>("folderBitmapsItem");
        QVERIFY(command);
        command->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form->conversions()->isRunning(), 60000);
        QCOMPARE(lib.dialogs.records().size(), 1);  // the question only: nothing failed
        QCOMPARE(lib.runs().size(), 11);
        const QByteArray base = QFile::encodeName(lib.dir.path()) + '/';
        for (const QByteArray& name : {QByteArray("\x83\x65\x83\x58\x83\x67.bmp"), QByteArray("stray\xff.bmp")}) {
            QFile file;
            QVERIFY2(platform::openForRead(file, platform::fileNameFromBytes(base + name)), name.constData());
            QImageReader reader(&file, "BMP");
            QCOMPARE(reader.size(), QSize(256, 220));
        }
    }
};

QTEST_MAIN(MainWindowFileNames)
#include "mainwindow_filenames_qtest.moc"
