// DXF thumbnails built by the main window: the drawing lands in the program's
// drawing store, refused files leave the bitmap alone, and the reader's error
// box is the only message.
#include "library/drawingstore.h"
#include "support/mainformfixture.h"
#include "support/memorylimit.h"
#include "support/paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "../bench/gen/hostilegen.h"

namespace {

// The bitmap is a 256-step grey ramp in which an index and its grey level are the same number, so
// index 7 is shown as qRgb(7, 7, 7).
QImage sizedBitmap()
{
    QImage bitmap(256, 220, QImage::Format_Indexed8);
    bitmap.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        bitmap.setColor(i, qRgb(i, i, i));
    // The constructor leaves the pixels uninitialised, so a fill is needed before bitmaps can be
    // compared. In an 8-bit image the argument is an index, and since it is not 0, a bitmap wiped
    // to black would differ from its copy.
    bitmap.fill(7);
    return bitmap;
}

// Reads through pixel(), which looks the index up in the colour table, so what counts is the
// colour and not the raw byte.
int litPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

// Returns the full path, or an empty string when the file cannot be opened. The local QFile closes
// on return, so the bytes are flushed before a caller hands the path on.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

} // namespace

class MainFormDxfImageTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this once before the first test, so the variable is set before any window
    // exists.
    void initTestCase()
    {
        // CP932 drawings read as a Japanese system reads them.
        qputenv("TESSALINE_ANSI_CODEPAGE", "932");
    }

    void japaneseDrawingFillsTheStoreAndTheBitmap_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("R2000 CP932") << QStringLiteral("dxf-ja/ja_r2000_cp932.dxf");
        QTest::newRow("R2018 UTF-8") << QStringLiteral("dxf-ja/ja_r2018_utf8.dxf");
    }

    void japaneseDrawingFillsTheStoreAndTheBitmap()
    {
        QFETCH(QString, file);
        ProgramHome home;
        ScriptedDialogs dialogs;
        auto form = makeMainForm();
        QImage bitmap = sizedBitmap();

        QVERIFY(form->makeDxfImage(testpaths::corpusDir() + "/" + file, bitmap));

        QCOMPARE(bitmap.size(), QSize(256, 220));
        QCOMPARE(bitmap.format(), QImage::Format_Indexed8);
        QVERIFY(litPixels(bitmap) > 100);
        QStringList texts;
        for (const auto& text : app::drawingStore().DrawTexts)
            texts << text.str;
        // The joined list serves twice: one search covers every text of the drawing, and a failure
        // prints them all.
        QVERIFY2(texts.join('|').contains(QString::fromUtf8("図面番号 A-101")),
                 qPrintable(texts.join('|')));
        QVERIFY(dialogs.records().isEmpty());
    }

    void refusedFilesLeaveTheBitmapAlone_data()
    {
        // The boxes column is the number of message boxes a refusal may show: 0 for files turned
        // away silently, 1 when the reader itself fails.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("boxes");
        // The explicit length keeps the zero bytes: 6 characters and 5 zeros make 11. Without it
        // the array would end at the first zero.
        QTest::newRow("DWG under a .dxf name") << QStringLiteral("x.dxf")
                                               << QByteArray("AC1032\0\0\0\0\0", 11) << 0;
        QTest::newRow("binary DXF") << QStringLiteral("b.dxf")
                                    << QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) << 0;
        // The content is a well-formed, empty drawing, so only the name gives a reason to refuse
        // it.
        QTest::newRow("not a .dxf") << QStringLiteral("a.txt")
                                    << QByteArray("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n")
                                    << 0;
        // Code 62 takes a number, so abc makes the reader fail in the middle of an entity.
        QTest::newRow("reader error")
            << QStringLiteral("e.dxf")
            << QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n62\nabc\n0\nENDSEC\n0\nEOF\n") << 1;
    }

    void refusedFilesLeaveTheBitmapAlone()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, boxes);
        ProgramHome home;
        ScriptedDialogs dialogs;
        auto form = makeMainForm();
        QTemporaryDir dir;
        const QString path = writeFile(dir, name, bytes);
        QImage bitmap = sizedBitmap();
        const QImage before = bitmap.copy();

        QVERIFY(!form->makeDxfImage(path, bitmap));

        QCOMPARE(bitmap, before);
        QCOMPARE(dialogs.records().size(), boxes);
        // An empty list has no front, so the title is read only where a box is expected.
        if (boxes > 0)
            QCOMPARE(dialogs.records().front().title, QStringLiteral("DxfReport"));
    }

    // A drawing that needs more memory than there is: one error box, the
    // bitmap left alone, and the next drawing is made as usual.
    void allocationFailureIsReportedAndTheWindowGoesOn()
    {
        if (!testmemory::addressSpaceCanBeLimited())
            QSKIP("the address sanitizer reserves more than the limit");
        ProgramHome home;
        ScriptedDialogs dialogs;
        auto form = makeMainForm();
        QTemporaryDir dir;
        // The file is generated and written before the limit starts, so only the reading runs
        // short of memory.
        const QString nested =
            writeFile(dir, QStringLiteral("nested.dxf"), benchgen::multiplyingInserts(300, 300, 300));
        QImage bitmap = sizedBitmap();
        const QImage before = bitmap.copy();
        bool made = true;
        {
            // The limit lasts until the closing brace, so the checks and the second drawing run
            // without it. The value is 256 * 1048576 = 268435456.
            const testmemory::AddressSpaceLimit limit(qint64(256) << 20);
            made = form->makeDxfImage(nested, bitmap);
        }
        QVERIFY(!made);
        QCOMPARE(bitmap, before);
        // Comparing the whole list also proves that no second box followed.
        QCOMPARE(dialogs.boxes(),
                 QStringList{QStringLiteral("DxfReport|nested.dxf\nメモリが足りないため図面を読み込めません．")});
        QCOMPARE(dialogs.records().front().kind, QStringLiteral("error"));

        // The same window and bitmap are used again, so anything left broken by the failure would
        // show here.
        QVERIFY(form->makeDxfImage(testpaths::corpusDir() + "/dxf-ja/ja_r2010_utf8.dxf", bitmap));
        QVERIFY(litPixels(bitmap) > 0);
    }
};

QTEST_MAIN(MainFormDxfImageTest)
#include "mainform_dxfimage_qtest.moc"
