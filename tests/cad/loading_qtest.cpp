// Loading the LISP file (or a VBScript or command script) into the
// automation CAD from the menu item, through the real main window and the
// stand-in CAD host.
#include "app/cadinsertion.h"
#include "cad/commandtext.h"
#include "support/cadsimhost.h"
#include "support/mainwindowfixture.h"

#include <QtTest>

namespace {

// The loading runs on while the window goes on; this waits for its end.
bool loadingEnds(MainWindow& form)
{
    // The wait runs the event loop, so the loading can go on during it, and returns false after 60
    // seconds. The condition is tested first: if the item did not make the insertion busy before
    // trigger() returns, this would end at once.
    return QTest::qWaitFor([&] { return !form.cadInsertion()->busy(); }, 60000);
}

} // namespace

// The tests share one course: make the file, start the host, open the window with the name set,
// trigger the menu item, wait for the end, then compare the calls the host recorded and the boxes
// shown. Each test and each data row gets new fixtures through init() and cleanup().
class Loading : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void itemLoadsTheFile_data();
    void itemLoadsTheFile();
    void missingFileIsReported_data();
    void missingFileIsReported();
    void otherExtensionSendsNothing();
    void unsafeFileNameIsRefused();
    void minimisedCadIsBroughtBack();

private:
    std::unique_ptr<MainWindow> openWithLspName(const QString& lspName);

    std::unique_ptr<ProgramHome> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_files;
};

void Loading::init()
{
    m_home = std::make_unique<ProgramHome>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_files = std::make_unique<QTemporaryDir>();
}

void Loading::cleanup()
{
    // Released in the reverse order of init(). The windows and hosts are locals of the test
    // functions, so they are gone before this runs.
    m_files.reset();
    m_dialogs.reset();
    m_home.reset();
}

std::unique_ptr<MainWindow> Loading::openWithLspName(const QString& lspName)
{
    writeTopDirs({m_files->path()});
    // A null name writes no setting at all, which is how the default name is tested. An empty but
    // non-null name would still write an empty lspName entry. The files are written before the
    // window is made, so that it starts with them.
    if (!lspName.isNull())
        writeSettingsFile("[Cad]\nlspName=" + lspName.toUtf8() + "\n");
    auto form = makeMainWindow();
    form->show();
    return form;
}

void Loading::itemLoadsTheFile_data()
{
    // Placeholders are needed because QtTest calls this function before init(), when m_home and
    // m_files do not exist yet. The test function fills them in for each row.
    QTest::addColumn<QString>("lspName");     // %H the program folder, %F a folder of files
    QTest::addColumn<QString>("file");        // the file made, the same placeholders
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("sent");    // RunCommand texts
    QTest::newRow("default name, beside the program")
        << QString() << "%H/Voltmere.lsp" << QByteArray("(defun c:x ())")
        << QStringList{"LSP\rL\r%H/Voltmere.lsp\r"};
    QTest::newRow("full path used unchanged, extension in any case")
        << "%F/tools.LsP" << "%F/tools.LsP" << QByteArray() << QStringList{"LSP\rL\r%F/tools.LsP\r"};
    QTest::newRow("VBScript") << "%F/macro.vbs" << "%F/macro.vbs" << QByteArray()
                              << QStringList{"-VBS\r%F/macro.vbs\r"};
    // Each line of the script becomes one RunCommand text ending in \r. Of the five lines here
    // four are sent: ^C in either case turns into an escape character, the line starting with a
    // semicolon is dropped, the one with a space before it is kept, and the blank line goes out as
    // a bare \r.
    QTest::newRow("script: ^C, comments, blank lines")
        << "%F/setup.scr" << "%F/setup.scr"
        << QByteArray("^C^cLINE\r\n; a comment\r\n ;not a comment\r\n\r\n0,0\r\n")
        << QStringList{"\x1b\x1bLINE\r", " ;not a comment\r", "\r", "0,0\r"};
    // The three mark bytes must not reach the first command. The last line break ends the blank
    // line and adds no further one, so four lines give four texts.
    QTest::newRow("script in UTF-8 with a mark")
        << "%F/jp.scr" << "%F/jp.scr" << QByteArray("\xEF\xBB\xBF-LAYER\nM\n\xE5\xA3\x81\n\n")
        << QStringList{"-LAYER\r", "M\r", QStringLiteral("壁\r"), "\r"};
}

void Loading::itemLoadsTheFile()
{
    QFETCH(QString, lspName);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, sent);
    // The text is taken by value because replace() changes it in place.
    const auto place = [&](QString text) {
        return text.replace("%H", m_home->path()).replace("%F", m_files->path());
    };
    QVERIFY(writeFixtureFile(place(file), content));
    CadSimHost cad("nanocad");
    QVERIFY(cad.started());
    // A null name stays null, so that openWithLspName() leaves the setting out.
    auto form = openWithLspName(lspName.isNull() ? lspName : place(lspName));

    ui(*form).loadLispItem->trigger();
    QVERIFY(loadingEnds(*form));

    QStringList expected;
    for (const QString& text : std::as_const(sent))
        expected.append("RunCommand " + place(text));
    // The filter drops other calls, such as those that activate the window. The order and number
    // of the commands still have to match.
    QCOMPARE(cad.callLines().filter("RunCommand"), expected);
    QCOMPARE(m_dialogs->boxes(), QStringList());
}

void Loading::missingFileIsReported_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("no such file") << false;
    // Only a file is loaded: a folder named like an add-on is none.
    QTest::newRow("a folder named like an add-on") << true;
}

void Loading::missingFileIsReported()
{
    QFETCH(bool, folder);
    const QString name = folder ? QStringLiteral("dir.lsp") : QStringLiteral("gone.lsp");
    // The name is relative, and the expected message shows it resolved against the program folder,
    // so the folder is made there.
    if (folder)
        QVERIFY(QDir(m_home->path()).mkdir(name));
    CadSimHost cad("nanocad");
    QVERIFY(cad.started());
    auto form = openWithLspName(name);

    ui(*form).loadLispItem->trigger();
    QVERIFY(loadingEnds(*form));

    QCOMPARE(m_dialogs->boxes(),
             QStringList{"Kestrel 1.2|" + m_home->path() + "/" + name + " が見つかりません．"});
    // Not even an activation may reach the host when there is nothing to load.
    QCOMPARE(cad.callLines(), QStringList());
}

void Loading::otherExtensionSendsNothing()
{
    // The file exists, so its extension is the only thing left to stop the loading.
    writeFixtureFile(m_files->filePath("notes.txt"), "LINE\n");
    CadSimHost cad("nanocad");
    QVERIFY(cad.started());
    auto form = openWithLspName(m_files->filePath("notes.txt"));

    ui(*form).loadLispItem->trigger();
    QVERIFY(loadingEnds(*form));

    QCOMPARE(cad.callLines().filter("RunCommand"), QStringList());
    QCOMPARE(m_dialogs->boxes(), QStringList());
}

void Loading::unsafeFileNameIsRefused()
{
    const QString file = m_files->filePath("a\"b)\nc.lsp");
    // The file is really made, so the box can only be about its name and not about a missing file.
    writeFixtureFile(file);
    CadSimHost cad("nanocad");
    QVERIFY(cad.started());
    auto form = openWithLspName(QString());
    form->cadInsertion()->settings().lspName = file;  // a line break cannot come through the settings file

    ui(*form).loadLispItem->trigger();
    QVERIFY(loadingEnds(*form));

    QCOMPARE(m_dialogs->boxes(), QStringList{"Kestrel 1.2|" + cad::unsafePathMessage(file)});
    QCOMPARE(cad.callLines(), QStringList());
}

void Loading::minimisedCadIsBroughtBack()
{
    writeFixtureFile(m_files->filePath("one.scr"), "ZOOM\nE\n");
    CadSimHost cad("nanocad", {"--minimised"});
    QVERIFY(cad.started());
    auto form = openWithLspName(m_files->filePath("one.scr"));

    ui(*form).loadLispItem->trigger();
    QVERIFY(loadingEnds(*form));

    // The whole list is compared without a filter, because the order matters here: the window
    // state is set first, then come the activations, then one command for each script line.
    QCOMPARE(cad.callLines(), (QStringList{"SetWindowState 3", "Activate 1", "Activate 1",
                                           "RunCommand ZOOM\r", "RunCommand E\r"}));
}

// The moc output is included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(Loading)
#include "loading_qtest.moc"
