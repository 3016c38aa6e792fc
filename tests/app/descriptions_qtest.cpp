// Descriptions and thumbnail pictures through the main window: the pointer
// over the slots, the status line, the description file made and updated by
// the menu command, the slot pictures and the preview-mode items.
#include "library/hintfile.h"
#include "support/dwgfixture.h"
#include "support/fakeeditor.h"
#include "support/mainwindowfixture.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QtTest>

namespace {

using Bevel = platform::BevelPanel::Bevel;

// The event is sent straight to the slot's image and handled before this returns, so callers can
// check the window at once. No button is held, and the position is in the image's own coordinates.
void movePointerOver(MainWindow& form, int slot, QPoint at = QPoint(5, 5))
{
    platform::ImageBox* image = ui(form).slotImages[slot];
    QMouseEvent event(QEvent::MouseMove, at, image->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(image, &event);
}

// A white 200 x 100 image with a black box over x 90 to 109 and y 40 to 59, that is 20 x 20 pixels
// in the middle. The picture test relies on the box being a tenth of the width.
QImage whitePreviewWithBox()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 90; x < 110; ++x)
        for (int y = 40; y < 60; ++y)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// Grows a rectangle around the pixels that are not black; the mask leaves the alpha byte out. An
// all-black picture gives a null rectangle, whose width is 0.
QRect drawnArea(const QImage& picture)
{
    QRect r;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) != 0)
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

class Descriptions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pointerShowsTheDescription_data();
    void pointerShowsTheDescription();
    void movingToTheNextSlot();
    void aLongDescriptionShowsItsBeginning();
    void emptySlotClearsTheStatusLine();
    void menuCommandUpdatesTheFile_data();
    void menuCommandUpdatesTheFile();
    void newFileOnlyAfterYes();
    void noFileAndNoDrawingsDoesNothing();
    void anEditorThatCannotStartIsReported();
    void slotPicturesAndPreviewMode();

private:
    std::unique_ptr<MainWindow> openFolder(const QStringList& drawings, const QByteArray& hintFile);
    QString hintPath() const { return library::hintFilePath(m_lib->path()); }

    std::unique_ptr<ProgramHome> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<FakeEditor> m_editor;
    std::unique_ptr<QTemporaryDir> m_lib;
};

void Descriptions::init()
{
    m_home = std::make_unique<ProgramHome>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_editor = std::make_unique<FakeEditor>();
    m_lib = std::make_unique<QTemporaryDir>();
}

// Taken down in the reverse order of init. The window is a local of the test function and is gone
// by then.
void Descriptions::cleanup()
{
    m_lib.reset();
    m_editor.reset();
    m_dialogs.reset();
    m_home.reset();
}

// Everything is written before the window is made, so it starts with the folder, its drawings and
// their descriptions in place. With an empty list, drawings the test has already put into the
// folder stay as they are.
std::unique_ptr<MainWindow> Descriptions::openFolder(const QStringList& drawings,
                                                           const QByteArray& hintFile)
{
    for (const QString& name : drawings)
        writeFixtureFile(m_lib->filePath(name));
    // The test is for null, not for empty: QByteArray() leaves the folder without a description
    // file, but QByteArray("") creates an empty one, which the menu command fills without asking.
    if (!hintFile.isNull())
        writeFixtureFile(hintPath(), hintFile);
    writeTopDirs({m_lib->path()});
    auto form = makeMainWindow();
    form->show();
    return form;
}

void Descriptions::pointerShowsTheDescription_data()
{
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("status");
    const QString stamp = QStringLiteral("[2024/03/07 21:05:09] ");
    QTest::newRow("quoted with comma") << "valve01.dwg" << QByteArray("valve01,\"Gate valve, DN50\"\n")
                                       << "Gate valve, DN50";
    QTest::newRow("key case ignored") << "VALVE01.DWG" << QByteArray("valve01,\"Gate valve, DN50\"\n")
                                      << "Gate valve, DN50";
    QTest::newRow("blanks kept") << "valve01.dwg" << QByteArray("valve01,Gate valve DN50\n") << "Gate valve DN50";
    QTest::newRow("name with blanks") << "gate valve.dwg" << QByteArray("gate valve,DN50 10K\n") << "DN50 10K";
    QTest::newRow("no comma") << "valve01.dwg" << QByteArray("valve01\n") << stamp + "valve01.dwg";
    // Unlike a line without a comma, which falls back to time and name, a line with an empty
    // description leaves the status line alone.
    QTest::newRow("empty description keeps the text") << "valve01.dwg" << QByteArray("valve01,\n")
                                                      << "previous";
    QTest::newRow("no file") << "valve01.dwg" << QByteArray() << stamp + "valve01.dwg";
    QTest::newRow("Japanese in UTF-8 with mark")
        << "valve01.dwg" << QByteArray("\xEF\xBB\xBFvalve01,\xE4\xBB\x95\xE5\x88\x87\xE5\xBC\x81\n")
        << QStringLiteral("仕切弁");
}

void Descriptions::pointerShowsTheDescription()
{
    QFETCH(QString, drawing);
    QFETCH(QByteArray, file);
    QFETCH(QString, status);
    auto form = openFolder({drawing}, file);
    QFile f(m_lib->filePath(drawing));
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime(QDate(2024, 3, 7), QTime(21, 5, 9)), QFileDevice::FileModificationTime));
    f.close();
    // A marker, so that a status line left untouched can be told from one that was set.
    ui(*form).statusLine->setText(QStringLiteral("previous"));
    movePointerOver(*form, 0);
    QCOMPARE(ui(*form).statusLine->text(), status);
    QCOMPARE(ui(*form).drawingList->currentIndex(), 0);
    QCOMPARE(ui(*form).slotPanels[0]->bevelOuter(), Bevel::None);
}

// Checks pixels, not just text: the left part of the label, as wide as the head, must look the
// same with the full description as with the head alone. A centred or right-aligned overflow would
// show other characters there.
void Descriptions::aLongDescriptionShowsItsBeginning()
{
    const QString head = QStringLiteral("仕切弁A-101");
    const QString description =
        head + QStringLiteral("　呼び径50　フランジ形　材質FC200　面間寸法178mm　質量12.5kg（図面番号A-101-002）");
    auto form = openFolder({"valve01.dwg"}, "\xEF\xBB\xBFvalve01," + description.toUtf8() + "\n");
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    movePointerOver(*form, 0);
    QCOMPARE(ui(*form).statusLine->text(), description);
    // Without a text wider than the label the picture comparison would prove nothing.
    QVERIFY(ui(*form).statusLine->fontMetrics().horizontalAdvance(description) > ui(*form).statusLine->width());
    const QImage shown = ui(*form).statusLine->grab().toImage();
    ui(*form).statusLine->setText(head);  // what the beginning looks like alone
    const QImage beginning = ui(*form).statusLine->grab().toImage();
    const QRect left(0, 0, ui(*form).statusLine->fontMetrics().horizontalAdvance(head), shown.height());
    QCOMPARE(shown.copy(left), beginning.copy(left));
}

void Descriptions::movingToTheNextSlot()
{
    QStringList names;
    // The names run from d00.dwg to d34.dwg, five more than the 30 slots of a page, so that there
    // is a second page.
    for (int i = 0; i < 35; ++i)
        names << QStringLiteral("d%1.dwg").arg(i, 2, 10, QLatin1Char('0'));
    auto form = openFolder(names, "d03,third\nd04,fourth\n");
    movePointerOver(*form, 3);
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("third"));
    movePointerOver(*form, 4);
    QCOMPARE(ui(*form).slotPanels[3]->bevelOuter(), Bevel::Raised);
    QCOMPARE(ui(*form).slotPanels[4]->bevelOuter(), Bevel::None);
    QCOMPARE(ui(*form).drawingList->currentIndex(), 4);
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("fourth"));
    // Within the same slot the description is not read again.
    writeFixtureFile(hintPath(), "d04,changed\n");
    // The file now says changed, so the marker survives only if the move within slot 4 reads
    // nothing.
    ui(*form).statusLine->setText(QStringLiteral("kept"));
    movePointerOver(*form, 4, QPoint(20, 20));
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("kept"));
    QCOMPARE(ui(*form).drawingList->currentIndex(), 4);
    // ...but at the next entry it is.
    movePointerOver(*form, 5);
    // Coming from slot 5 makes this an entry into slot 4 again, and the entry reads the file
    // afresh.
    movePointerOver(*form, 4);
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("changed"));
    // On the second page slot 3 is drawing 33.
    form->browser().pageForward();
    writeFixtureFile(hintPath(), "d33,\"second page\"\n");
    movePointerOver(*form, 3);
    QCOMPARE(ui(*form).drawingList->currentIndex(), 33);
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("second page"));
}

void Descriptions::emptySlotClearsTheStatusLine()
{
    auto form = openFolder({"a.dwg"}, "a,first\n");
    movePointerOver(*form, 0);
    QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("first"));
    // Slot 7 has no drawing. Moving there clears the text and raises the panel of slot 0, but the
    // list keeps its selection, and the empty slot is not marked as pointed at.
    movePointerOver(*form, 7);
    QCOMPARE(ui(*form).statusLine->text(), QString());
    QCOMPARE(ui(*form).drawingList->currentIndex(), 0);  // still the drawing pointed at before
    QCOMPARE(ui(*form).slotPanels[0]->bevelOuter(), Bevel::Raised);
    QCOMPARE(ui(*form).slotPanels[7]->bevelOuter(), Bevel::Raised);
}

// Lines whose drawing is gone are kept behind //, and drawings without a line are added at the end
// with the upper-case base name as key and the file name as description. Line ends follow the
// file.
void Descriptions::menuCommandUpdatesTheFile_data()
{
    QTest::addColumn<QStringList>("drawings");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("A/C/B") << QStringList{"A.dwg", "B.dwg"} << QByteArray("A,first\nC,old\n")
                           << QByteArray("A,first\n//C,old\nB,B.dwg\n");
    // A line already behind // is not revived when its drawing returns; C gets a new line instead.
    QTest::newRow("returning drawing") << QStringList{"A.dwg", "C.dwg"} << QByteArray("A,first\n//C,old\n")
                                       << QByteArray("A,first\n//C,old\nC,C.dwg\n");
    QTest::newRow("CR LF kept") << QStringList{"A.dwg", "B.dwg"} << QByteArray("A,first\r\nC,old\r\n")
                                << QByteArray("A,first\r\n//C,old\r\nB,B.dwg\r\n");
    QTest::newRow("name with blanks") << QStringList{"gate valve.dwg"} << QByteArray("")
                                      << QByteArray("\"GATE VALVE\",\"gate valve.dwg\"\n");
    // The user's unquoted, lower-case key already counts as this drawing's line, so only A is
    // added.
    QTest::newRow("user's name with blanks") << QStringList{"gate valve.dwg", "A.dwg"}
                                             << QByteArray("gate valve,\"DN50, 10K\"\n")
                                             << QByteArray("gate valve,\"DN50, 10K\"\nA,A.dwg\n");
}

void Descriptions::menuCommandUpdatesTheFile()
{
    QFETCH(QStringList, drawings);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    auto form = openFolder(drawings, before);
    ui(*form).editDescriptionsItem->trigger();
    QCOMPARE(readFixtureFile(hintPath()), after);
    QCOMPARE(m_editor->opened, QStringList{hintPath()});
    // The second run changes nothing.
    ui(*form).editDescriptionsItem->trigger();
    QCOMPARE(readFixtureFile(hintPath()), after);
    QCOMPARE(m_editor->opened.size(), 2);
    QVERIFY(m_dialogs->records().isEmpty());
    // The line written for a drawing describes it.
    if (drawings.size() == 1) {
        movePointerOver(*form, 0);
        QCOMPARE(ui(*form).statusLine->text(), drawings.first());
    }
}

void Descriptions::newFileOnlyAfterYes()
{
    auto form = openFolder({"b.dwg", "a.dwg"}, QByteArray());
    m_dialogs->answer(false);
    ui(*form).editDescriptionsItem->trigger();
    QCOMPARE(m_dialogs->records().size(), 1);
    QCOMPARE(m_dialogs->records().first().kind, QStringLiteral("question"));
    QCOMPARE(m_dialogs->records().first().text,
             QStringLiteral("説明ファイル KestrelHint.txt のたたき台を作成しますか？"));
    QVERIFY(!QFile::exists(hintPath()));
    QVERIFY(m_editor->opened.isEmpty());

    m_dialogs->answer(true);
    ui(*form).editDescriptionsItem->trigger();
    // The literal is split because A is a hex digit and would otherwise be read as part of the
    // \xBF escape. The drawings come out sorted by name although they were written b first.
    QCOMPARE(readFixtureFile(hintPath()), QByteArray("\xEF\xBB\xBF" "A,a.dwg\nB,b.dwg\n"));
    QCOMPARE(m_editor->opened, QStringList{hintPath()});
}

void Descriptions::noFileAndNoDrawingsDoesNothing()
{
    auto form = openFolder({}, QByteArray());
    ui(*form).editDescriptionsItem->trigger();
    QVERIFY(m_dialogs->records().isEmpty());
    QVERIFY(!QFile::exists(hintPath()));
    QVERIFY(m_editor->opened.isEmpty());
}

void Descriptions::anEditorThatCannotStartIsReported()
{
    m_editor->starts = false;
    auto form = openFolder({"a.dwg"}, QByteArray("A,first\n"));
    ui(*form).editDescriptionsItem->trigger();
    QCOMPARE(m_editor->opened, QStringList{hintPath()});
    QCOMPARE(m_dialogs->boxes(),
             QStringList{QStringLiteral("Kestrel 1.2|ファイル %1 を開くエディタを起動できません。").arg(hintPath())});
    QCOMPARE(m_dialogs->records().first().kind, QStringLiteral("error"));
}

void Descriptions::slotPicturesAndPreviewMode()
{
    using dwgfixture::makeDwg;
    const QByteArray withPreview = makeDwg("AC1015", {2, dwgfixture::makeDib(whitePreviewWithBox(), 8)});
    const QByteArray without = makeDwg("AC1015", {0, {}});
    writeFixtureFile(m_lib->filePath("a.dwg"), withPreview);
    writeFixtureFile(m_lib->filePath("b.dwg"), without);
    // The drawings are already written; naming them here would overwrite them with the default
    // fixture content.
    auto form = openFolder({}, QByteArray());
    QCOMPARE(slotHints(*form).mid(0, 3), (QStringList{"a.dwg", "b.dwg", ""}));

    // Cropped: the 20 x 20 box fills 90 % of the slot (plus the one-pixel margin).
    const QImage cropped = ui(*form).slotImages[0]->picture();
    QCOMPARE(cropped.size(), ui(*form).slotImages[0]->size());
    const QRect big = drawnArea(cropped);
    QVERIFY2(big.width() >= 35, qPrintable(QString::number(big.width())));
    // The black box on white is shown as white on black, which is why drawnArea finds it.
    QCOMPARE(cropped.pixel(big.center()), qRgb(255, 255, 255));

    // No preview: the aqua cross near the top-left corner.
    const QImage cross = ui(*form).slotImages[1]->picture();
    // With a slot 48 pixels wide, a is 6 and the cross covers x 6 to 12 and y 6 to 11, one pixel
    // wider than high.
    const int a = cross.width() / 8;
    QCOMPARE(cross.pixel(a, a), qRgb(0, 255, 255));
    QCOMPARE(cross.pixel(2 * a, a), qRgb(0, 255, 255));
    QCOMPARE(drawnArea(cross), QRect(a, a, a + 1, a));

    ui(*form).previewAsIsItem->trigger();
    QCOMPARE(ui(*form).previewModeItem->text(), QStringLiteral("プレビューイメージ=そのまま"));
    QVERIFY(!form->browser().clip());
    QVERIFY(waitForBrowser(*form));
    // An empty area has width 0 and would pass the comparison below, so it is ruled out first.
    QVERIFY(!drawnArea(ui(*form).slotImages[0]->picture()).isEmpty());
    const QRect whole = drawnArea(ui(*form).slotImages[0]->picture());
    // Uncropped, the box is a tenth of the preview's width instead of about 90 % of the slot, a
    // ratio near 9; asking for less than a quarter leaves room for scaling.
    QVERIFY2(whole.width() < big.width() / 4, qPrintable(QString::number(whole.width())));

    ui(*form).previewFitItem->trigger();
    QCOMPARE(ui(*form).previewModeItem->text(), QStringLiteral("プレビューイメージ=拡大"));
    QVERIFY(form->browser().clip());
    QVERIFY(waitForBrowser(*form));
    QCOMPARE(drawnArea(ui(*form).slotImages[0]->picture()), big);
}

QTEST_MAIN(Descriptions)
#include "descriptions_qtest.moc"
