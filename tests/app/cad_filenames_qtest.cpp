// A drawing whose file name is not UTF-8 (code page 932) inserted by a
// command typed into the CAD (the stand-in host): the command is text, so it
// names a link of the drawing's shown name that leads to exactly that file,
// quoted as any other path.
#include "app/cadinsertion.h"
#include "platform/filenames.h"
#include "support/bytenames.h"
#include "support/cadsimhost.h"
#include "support/mainwindowfixture.h"

#include <QRegularExpression>
#include <QtTest>

class CadFileNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("TESSALINE_ANSI_CODEPAGE", "932"); }

    void commandNamesALinkToThatFile_data()
    {
        QTest::addColumn<QString>("itemName");
        QTest::addColumn<QString>("pattern");  // the command; its one group is the path
        QTest::newRow("-INSERT") << "insertCommandItem" << QStringLiteral("^ATTREQ 0\r-INSERT\r\"([^\"]+)\"\rS 1 R 0\r$");
        QTest::newRow("LISP function") << "insertExplodedItem" << QStringLiteral("^\\(fn_exp \"([^\"]+)\" T T\\)\r$");
    }

    void commandNamesALinkToThatFile()
    {
        QFETCH(QString, itemName);
        QFETCH(QString, pattern);
        ProgramHome home;
        ScriptedDialogs dialogs;
        QTemporaryDir lib;
        const QByteArray drawing = QFile::encodeName(lib.path()) + '/' + bytenames::kCp932DrawingName;
        QVERIFY(bytenames::writeFile(drawing, "the drawing's own bytes"));
        CadSimHost cad(QStringLiteral("autocad"));
        QVERIFY(cad.started());
        writeTopDirs({lib.path()});
        auto form = makeMainWindow();
        form->show();
        QCOMPARE(slotHints(*form).value(0), QStringLiteral("テスト.dwg"));
        movePointerOverSlot(*form, 0);
        form->cadInsertion()->settings().funcName1 = QStringLiteral("fn_exp");

        ui(*form).popupMenu->findChild<QAction*>(QStringLiteral("autoCadItem"))->trigger();
        ui(*form).popupMenu->findChild<QAction*>(itemName)->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !form->cadInsertion()->busy(); }, 60000));

        QCOMPARE(dialogs.boxes(), QStringList());
        const QStringList lines = cad.callLines();
        QCOMPARE(lines.size(), 2);
        const QString prefix = QStringLiteral("CopyData 2|1|");
        QVERIFY(lines[1].startsWith(prefix));
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(lines[1].mid(prefix.size()));
        QVERIFY2(match.hasMatch(), qPrintable(lines[1]));
        const QString path = match.captured(1);
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("テスト.dwg"));
        QFile viaCommand(path);  // what the CAD opens
        QVERIFY(viaCommand.open(QIODevice::ReadOnly));
        QCOMPARE(viaCommand.readAll(), QByteArray("the drawing's own bytes"));
        bytenames::removeTree(lib.path());
    }
};

QTEST_MAIN(CadFileNames)
#include "cad_filenames_qtest.moc"
