// Paths whose names are bytes that are not UTF-8 (code page 932 names unpacked
// from Windows archives) where the program takes and keeps paths: the command
// line, and a registered top folder with its start folder, which the real main
// window shows and still shows after it is closed and opened again.
#include "app/commandline.h"
#include "library/kestrelsettings.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "support/bytenames.h"
#include "support/mainwindowfixture.h"
#include "support/paths.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// 図面, 配管 and テスト.dwg in code page 932.
const QByteArray kZumen("\x90\x7d\x96\xca", 4);
const QByteArray kHaikan("\x94\x7a\x8a\xc7", 4);
const QByteArray kTesuto = bytenames::kCp932DrawingName;
const QByteArray kMark("\xEF\xBB\xBF", 3);


QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString corpusDrawing() { return testpaths::corpusDir() + "/dwg/AC1018/ezdwg__arc_2004.dwg"; }

// Goes into folder (bytes) while it lives.
class InFolder {
public:
    explicit InFolder(const QByteArray& folder)
        : m_previous(QDir::currentPath())
    {
        m_ok = ::chdir(folder.constData()) == 0;
    }
    ~InFolder() { QDir::setCurrent(m_previous); }
    bool ok() const { return m_ok; }

private:
    QString m_previous;
    bool m_ok = false;
};

} // namespace

class MainWindowNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TESSALINE_ANSI_CODEPAGE", "932");
        QVERIFY2(QFile::exists(corpusDrawing()), "the shared corpus beside the project");
    }

    // The arguments of main() are read by their bytes: a drawing to view
    // whose path is not UTF-8 is named exactly, absolute or relative to a
    // current folder that is not UTF-8 either.
    void commandLinePathsKeepTheirBytes_data()
    {
        QTest::addColumn<QList<QByteArray>>("argv");
        QTest::addColumn<QByteArray>("viewFile");  // relative to the current folder when not absolute
        QTest::addColumn<bool>("error");
        QTest::newRow("absolute") << QList<QByteArray>{"Tessaline", "--view", "/d/" + kZumen + "/" + kTesuto}
                                  << "/d/" + kZumen + "/" + kTesuto << false;
        QTest::newRow("equals") << QList<QByteArray>{"Tessaline", "--view=/d/" + kTesuto}
                                << "/d/" + kTesuto << false;
        QTest::newRow("relative") << QList<QByteArray>{"Tessaline", "--view", kHaikan + "/../" + kTesuto}
                                  << QByteArray(kTesuto) << false;
        QTest::newRow("strayByte") << QList<QByteArray>{"Tessaline", "--view", "a\xff.dxf"}
                                   << QByteArray("a\xff.dxf") << false;
        QTest::newRow("utf8") << QList<QByteArray>{"Tessaline", "--view", "/d/\xE5\x9B\xB3.dxf"}
                              << QByteArray("/d/\xE5\x9B\xB3.dxf") << false;
        QTest::newRow("unexpected") << QList<QByteArray>{"Tessaline", kTesuto} << QByteArray() << true;
    }

    void commandLinePathsKeepTheirBytes()
    {
        QFETCH(QList<QByteArray>, argv);
        QFETCH(QByteArray, viewFile);
        QFETCH(bool, error);
        QTemporaryDir dir;
        const QByteArray here = QFile::encodeName(dir.path()) + '/' + kZumen;
        QCOMPARE(::mkdir(here.constData(), 0700), 0);
        const InFolder inside(here);
        QVERIFY(inside.ok());
        std::vector<const char*> raw;
        for (const QByteArray& a : argv)
            raw.push_back(a.constData());
        const QStringList arguments = app::ArgumentsFromBytes(int(raw.size()), raw.data());
        QCOMPARE(arguments.size(), argv.size());
        for (int i = 0; i < argv.size(); ++i)
            QCOMPARE(platform::fileNameToBytes(arguments[i]), argv[i]);
        const app::CommandLine parsed = app::ParseCommandLine(arguments);
        bytenames::removeTree(dir.path());
        if (error) {
            QCOMPARE(parsed.action, app::CommandLine::Action::Error);
            QVERIFY(platform::displayFileName(parsed.message).contains(QStringLiteral("テスト.dwg")));
            return;
        }
        QCOMPARE(parsed.action, app::CommandLine::Action::View);
        const QByteArray expected = viewFile.startsWith('/') ? viewFile : here + '/' + viewFile;
        QCOMPARE(platform::fileNameToBytes(parsed.viewFile), expected);
    }

    // A top folder 図面 and its sub-folder 配管, both named in code page 932,
    // registered with 配管 as the start folder: the window shows the folders by
    // the names the user reads, lists the drawings, and after it is closed
    // and opened again shows the same, the files holding the same bytes.
    void aTopFolderThatIsNotUtf8SurvivesARestart()
    {
        ProgramHome home;
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        const QByteArray top = base + '/' + kZumen;
        const QByteArray sub = top + '/' + kHaikan;
        QCOMPARE(::mkdir(top.constData(), 0700), 0);
        QCOMPARE(::mkdir(sub.constData(), 0700), 0);
        QVERIFY(bytenames::copyFile(corpusDrawing(), top + "/arc.dwg"));
        QVERIFY(bytenames::copyFile(corpusDrawing(), sub + '/' + kTesuto));
        QVERIFY(bytenames::copyFile(corpusDrawing(), sub + "/valve.dwg"));
        const QString other = dir.filePath("other");
        QVERIFY(QDir().mkpath(other));
        // The files as a run that registered 図面 wrote them.
        QVERIFY(writeFixtureFile(topDirsFilePath(), kMark + QFile::encodeName(other) + "\n" + top + "\n"));
        writeSettingsFile(kMark + "[DWG]\ntopDir=" + top + "\nsubDir=" + kHaikan + "\n");

        for (int run = 1; run <= 2; ++run) {
            auto form = makeMainWindow();
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            const QString shownTop = dir.path() + QStringLiteral("/図面");
            const QStringList tops = comboItems(ui(*form).topFolderList);
            QCOMPARE(tops.size(), 2);
            QVERIFY(tops.contains(other));
            QVERIFY(tops.contains(shownTop));
            QCOMPARE(ui(*form).topFolderList->currentText(), shownTop);
            QCOMPARE(platform::fileNameToBytes(form->browser().topFolder()), top);
            QCOMPARE(ui(*form).folderList->currentText(), QStringLiteral("配管"));
            const QStringList drawings = comboItems(ui(*form).drawingList);
            QCOMPARE(drawings.size(), 2);
            QVERIFY(drawings.contains(QStringLiteral("テスト.dwg")));
            QVERIFY(drawings.contains(QStringLiteral("valve.dwg")));
            QVERIFY(slotHints(*form).join(u'\n').contains(QStringLiteral("テスト.dwg")));
            QVERIFY(platform::fileNameToBytes(form->browser().folderPath()).startsWith(sub));
            QVERIFY(form->close());
            form.reset();
            QVERIFY2(dialogs.records().isEmpty(), "no message");

            const QByteArray list = fileBytes(topDirsFilePath());
            QVERIFY(list.contains("\n" + top + "\n"));
            const QByteArray ini = fileBytes(settingsFile());
            QVERIFY(ini.startsWith(kMark));
            QVERIFY(ini.contains("topDir=" + top + "\n"));
            QVERIFY(ini.contains("subDir=" + kHaikan + "\n"));
        }
        bytenames::removeTree(dir.path());
    }
};

QTEST_MAIN(MainWindowNames)
#include "mainwindow_names_qtest.moc"
