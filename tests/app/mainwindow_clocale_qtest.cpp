// The main window under a locale that names no language (C.UTF-8, common on
// servers, containers and minimal desktops) and without
// TESSALINE_ANSI_CODEPAGE: Japanese files without a byte-order mark are
// read and written in code page 932, and a DXF header's code page still wins.
#include "library/hintfile.h"
#include "dxf/loading.h"
#include "platform/codepage.h"
#include "support/mainwindowfixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

class MainWindowCLocale : public QObject {
    Q_OBJECT
private slots:
    void theAnsiCodePageIs932();
    void shiftJisDescriptionsAndFolderNames();
    void aDxfNamingItsCodePageIsReadInIt();
};

void MainWindowCLocale::theAnsiCodePageIs932()
{
    // Guards the premise of the whole class: C.UTF-8 yields the language C, so the 932 checked
    // next cannot come from a Japanese system locale.
    QCOMPARE(QLocale::system().language(), QLocale::C);
    QCOMPARE(platform::ansiCodePage(), 932);
}

void MainWindowCLocale::shiftJisDescriptionsAndFolderNames()
{
    ProgramHome home;
    ScriptedDialogs dialogs;
    QTemporaryDir lib;
    const QString folder = lib.filePath(QStringLiteral("配管部品"));
    writeFixtureFile(folder + QStringLiteral("/仕切弁.dwg"));
    // 仕切弁,"ゲート弁 DN50" in Shift-JIS
    writeFixtureFile(library::hintFilePath(folder + u'/'),
                     "\x8E\x64\x90\xD8\x95\xD9,\"\x83\x51\x81\x5B\x83\x67\x95\xD9 DN50\"\r\n");
    // The folder list is written in code page 932 without a byte-order mark. The same bytes serve
    // as the expected content at the end, so reading and writing are both tested.
    const QByteArray topDirs = platform::encodeText(folder, "CP932") + "\r\n";
    writeFixtureFile(topDirsFilePath(), topDirs);
    {
        // The window lives only in this block, so whatever it writes up to its destruction is in
        // the file when it is compared below.
        auto form = makeMainWindow();
        form->show();
        QCOMPARE(comboItems(ui(*form).topFolderList), QStringList{folder});
        QCOMPARE(comboItems(ui(*form).drawingList), QStringList{QStringLiteral("仕切弁.dwg")});
        platform::ImageBox* image = ui(*form).slotImages[0];
        // The move is built by hand and sent straight to the first slot, so the hint appears
        // without depending on where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), image->mapToGlobal(QPointF(5, 5)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(image, &move);
        QCOMPARE(ui(*form).statusLine->text(), QStringLiteral("ゲート弁 DN50"));
    }
    QVERIFY(dialogs.records().isEmpty());
    QCOMPARE(readFixtureFile(topDirsFilePath()), topDirs);
}

void MainWindowCLocale::aDxfNamingItsCodePageIsReadInIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("latin.dxf"));
    // In 1252 the bytes D8, B1, B0 and E9 are Ø, ±, ° and é. The literal is split after \xD8
    // because the escape would otherwise take in the digits 25.
    writeFixtureFile(path, "0\n" "SECTION\n" "2\n" "HEADER\n" "9\n" "$ACADVER\n" "1\n" "AC1015\n"
                           "9\n" "$DWGCODEPAGE\n" "3\n" "ANSI_1252\n" "0\n" "ENDSEC\n"
                           "0\n" "SECTION\n" "2\n" "ENTITIES\n" "0\n" "TEXT\n" "8\n" "0\n" "40\n" "1\n"
                           "1\n" "\xD8" "25 \xB1" "0.5\xB0 caf\xE9\n" "0\n" "ENDSEC\n" "0\n" "EOF\n");
    dxf::DxfStore s;
    QString result;
    QVERIFY(dxf::LoadDxfFile(s, path, nullptr, nullptr, result));
    QCOMPARE(result, QString());
    QCOMPARE(s.DrawTexts.size(), size_t(1));
    QCOMPARE(s.DrawTexts[0].str, QStringLiteral("Ø25 ±0.5° café"));
}

int main(int argc, char** argv)
{
    // The environment has to be settled before QApplication is constructed, since Qt takes its
    // locale from it at start-up.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("TESSALINE_ANSI_CODEPAGE");
    QApplication app(argc, argv);
    MainWindowCLocale test;
    return QTest::qExec(&test, argc, argv);
}

#include "mainwindow_clocale_qtest.moc"
