// The converter without any window: its command line, the converter chosen,
// and the converter job: how a run ends, what it reports, and that no process
// it started outlives it.
#include "library/converter.h"
#include "library/converterjob.h"
#include "support/converters.h"
#include "support/drawingtree.h"
#include "support/paths.h"
#include "support/bytenames.h"
#include "platform/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

using library::ConverterOutcome;
using library::ConverterResult;

const QByteArray kLineDxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"
                            "0\nENDSEC\n0\nEOF\n";

} // namespace

// The drawing is split into its folder, which goes first, and its file name, which goes last.
// Quotes, line breaks, "$" and pattern characters are passed on unchanged, with no escaping, and a
// drawing at the root gets "/" as its folder rather than an empty argument.
TEST(ConverterCommandLine, SevenArgumentsInOrder)
{
    struct Case {
        const char* drawing;
        QStringList expected;
    };
    const Case cases[] = {
        {"/lib/Valve 1.dwg", {"/lib", "/out", "ACAD2000", "DXF", "0", "0", "Valve 1.dwg"}},
        {"/Valve.dwg", {"/", "/out", "ACAD2000", "DXF", "0", "0", "Valve.dwg"}},
        {"/a \"b\"/$x\n.dwg", {"/a \"b\"", "/out", "ACAD2000", "DXF", "0", "0", "$x\n.dwg"}},
        {"/lib/v?.dwg", {"/lib", "/out", "ACAD2000", "DXF", "0", "0", "v?.dwg"}},
        {"/lib/a;b*.dwg", {"/lib", "/out", "ACAD2000", "DXF", "0", "0", "a;b*.dwg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(library::converterArguments(QString::fromUtf8(c.drawing), "/out"), c.expected) << c.drawing;
}

// Only what follows the last dot is replaced, whatever its letter case: "a.b.DWG" becomes
// "a.b.dxf".
TEST(ConverterCommandLine, ExpectedDxfReplacesTheLastExtension)
{
    EXPECT_EQ(library::convertedDxfPath("/lib/Valve 1.dwg", "/out"), "/out/Valve 1.dxf");
    EXPECT_EQ(library::convertedDxfPath("/lib/a.b.DWG", "/out"), "/out/a.b.dxf");
    EXPECT_EQ(library::convertedDxfPath(QStringLiteral("/lib/図面.dwg"), "/out"), QStringLiteral("/out/図面.dxf"));
}

// The converter is shown when the caller wants it, and also when either the drawing's folder or
// the output folder is the file-system root, even if the caller did not ask.
TEST(ConverterCommandLine, ShownWhenAskedOrAtARoot)
{
    struct Case {
        bool wanted;
        const char* drawing;
        const char* output;
        bool shown;
    };
    const Case cases[] = {
        {false, "/lib/Valve.dwg", "/home/u/convert", false},
        {true, "/lib/Valve.dwg", "/home/u/convert", true},
        {false, "/Valve.dwg", "/home/u/convert", true},
        {false, "/lib/Valve.dwg", "/", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(library::converterShown(c.wanted, c.drawing, c.output), c.shown) << c.drawing << " " << c.output;
}

TEST(ConverterChoice, ARegisteredConverterAlwaysWins)
{
    EXPECT_EQ(library::converterToUse("/opt/oda/ODAFileConverter"), "/opt/oda/ODAFileConverter");
    // The registered path is returned as it stands, with no fallback if nothing is there. Only an
    // empty path selects the bundled converter.
    EXPECT_EQ(library::converterToUse("/gone/converter"), "/gone/converter");
    EXPECT_EQ(library::converterToUse(QString()), library::bundledConverterPath());
}

TEST(ConverterChoice, RegisteredConverterComesFromTheProgramsSettings)
{
    // Gives the test a program folder of its own, so the settings of the person running it are not
    // read. Without a settings file the path is empty.
    ProgramHome home;
    EXPECT_EQ(library::registeredConverterPath(), QString());
    // Section and key are in lower case here, so the lookup must ignore letter case. The space in
    // the path belongs to the value.
    ASSERT_TRUE(writeFixtureFile(home.file("Tessaline.ini"), "[oda]\nfullname=/opt/conv/run me\n"));
    EXPECT_EQ(library::registeredConverterPath(), "/opt/conv/run me");
}

// Drawings for the stand-in converter in a folder of their own, converted
// into another.
class ConverterRun : public ::testing::Test {
protected:
    // Holds "in" with the drawings and their DXF source, and "out" for the results. The process
    // checks also use its path to recognise the processes that belong to this test.
    QTemporaryDir dir;

    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(testconverters::standIn()).isExecutable()) << "build the stand-in";
        ASSERT_TRUE(writeFixtureFile(dir.filePath("in/line.dxf"), kLineDxf));
        QDir().mkpath(output());
    }

    QString drawing(const QByteArray& instructions, const QString& name = QStringLiteral("Valve 1.dwg"))
    {
        const QString path = dir.filePath("in/" + name);
        writeFixtureFile(path, instructions);
        return path;
    }
    QString output() const { return dir.filePath("out"); }
    QString in(const QString& name) const { return dir.filePath("in/" + name); }

    library::ConverterRequest request(const QString& dwg, int timeLimitMs = 30000,
                                      const QString& program = testconverters::standIn()) const
    {
        library::ConverterRequest r;
        r.program = program;
        r.drawing = dwg;
        r.outputFolder = output();
        r.timeLimitMs = timeLimitMs;
        return r;
    }

    // Runs the job to its end and returns what it reported.
    static ConverterResult run(library::ConverterJob& job, const library::ConverterRequest& r)
    {
        // The spy has to exist before the start so that a job that ends early is not missed.
        QSignalSpy spy(&job, &library::ConverterJob::finished);
        job.start(r);
        // This holds even for a program that cannot be started: the failure arrives later through
        // finished(), never as a job that is idle right after start().
        EXPECT_TRUE(job.isRunning());
        // Waits longer than the job's own limit, so a job that ignores its limit fails here
        // instead of blocking the test run.
        EXPECT_TRUE(spy.wait(r.timeLimitMs + 30000));
        EXPECT_FALSE(job.isRunning());
        // If no signal came, value() yields a default result instead of reading past the end of
        // the list.
        return spy.value(0).value(0).value<ConverterResult>();
    }
};

// The DXF decides about success, not the exit code: a run that wrote one and ended with code 1
// still reports it, along with the warning. The reason is the last line of the error output. A run
// that says nothing falls back to its exit code, and one that ends with 0 has no reason at all.
TEST_F(ConverterRun, HowARunEndsAndWhatItTells)
{
    struct Case {
        const char* name;
        QByteArray instructions;
        int timeLimitMs;
        ConverterOutcome outcome;
        bool dxf;
        QString reason;
    };
    const Case cases[] = {
        {"converted", "dxf line.dxf\n", 30000, ConverterOutcome::Finished, true, {}},
        {"converted, then a warning and code 1", "dxf line.dxf\nstderr odd layer\nexit 1\n", 30000,
         ConverterOutcome::Finished, true, "odd layer"},
        {"its own reason", "stderr first\nstderr table index is out of bounds\nexit 1\n", 30000,
         ConverterOutcome::Finished, false, "table index is out of bounds"},
        {"silent failure", "exit 3\n", 30000, ConverterOutcome::Finished, false, "終了コード 3"},
        {"nothing written, nothing said", "exit 0\n", 30000, ConverterOutcome::Finished, false, {}},
        {"hangs past its time limit", "hang\n", 300, ConverterOutcome::TimedOut, false,
         "0.3 秒以内に終わりませんでした．"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file keeps its name from case to case, so one left behind would make a failed
        // conversion look like a success.
        QFile::remove(output() + "/Valve 1.dxf");
        const QString dwg = drawing(c.instructions);
        library::ConverterJob job;
        const ConverterResult result = run(job, request(dwg, c.timeLimitMs));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.dxf, c.dxf ? output() + "/Valve 1.dxf" : QString());
        EXPECT_EQ(result.reason(), c.reason);
        // The blocking run tells the same.
        QFile::remove(output() + "/Valve 1.dxf");
        const ConverterResult waited = library::runConverter(request(dwg, c.timeLimitMs));
        EXPECT_EQ(waited.outcome, c.outcome);
        EXPECT_EQ(waited.reason(), c.reason);
    }
}

TEST_F(ConverterRun, FailsToStartWhatIsNoProgram)
{
    const QString dwg = drawing("dxf line.dxf\n");
    const QString text = dir.filePath("text");
    writeFixtureFile(text, "not a program\n");
    // With the execute permission set, the file is refused for its content and not for its
    // permissions.
    QFile::setPermissions(text, QFile::permissions(text) | QFile::ExeOwner);
    // Three ways to be no program: a path that does not exist, a text file marked executable, and
    // a folder. The job and the blocking run must report them alike.
    for (const QString& exe : {dir.filePath("missing"), text, dir.path()}) {
        library::ConverterJob job;
        const ConverterResult result = run(job, request(dwg, 30000, exe));
        EXPECT_EQ(result.outcome, ConverterOutcome::FailedToStart) << exe.toStdString();
        EXPECT_EQ(result.reason(), QStringLiteral("起動に失敗しました．"));
        EXPECT_EQ(library::runConverter(request(dwg, 30000, exe)).outcome, ConverterOutcome::FailedToStart);
    }
}

// A converter that started a process of its own: whichever way the run
// ends, neither the converter nor what it started is left.
TEST_F(ConverterRun, EveryWayOfEndingLeavesNoProcess)
{
    // Waited is the blocking run, which has no job object. JobGone destroys the job in mid-run, so
    // no result can be expected from it.
    enum class End { TimeLimit, Stop, JobGone, ByItself, Waited };
    struct Case {
        const char* name;
        End end;
        QByteArray instructions;
    };
    const Case cases[] = {
        {"time limit", End::TimeLimit, "spawn kid.pid\nhang\n"},
        {"stop", End::Stop, "spawn kid.pid\nhang\n"},
        {"job destroyed (the program closes)", End::JobGone, "spawn kid.pid\nhang\n"},
        {"converter ended, its child still running", End::ByItself, "spawn kid.pid\ndxf line.dxf\n"},
        {"blocking run at its time limit", End::Waited, "spawn kid.pid\nhang\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(in("kid.pid"));
        const QString dwg = drawing(c.instructions);
        // Only the two cases that are meant to run out of time get the short limit. The others get
        // a minute, so that the limit is not what ends them.
        const int limit = c.end == End::TimeLimit || c.end == End::Waited ? 500 : 60000;
        if (c.end == End::Waited) {
            EXPECT_EQ(library::runConverter(request(dwg, limit)).outcome, ConverterOutcome::TimedOut);
        } else {
            auto job = std::make_unique<library::ConverterJob>();
            QSignalSpy spy(job.get(), &library::ConverterJob::finished);
            job->start(request(dwg, limit));
            if (c.end == End::Stop || c.end == End::JobGone) {
                // The pid file shows that the converter has started its child. Stopping sooner
                // could end the converter before there is a child to leave behind. Each wait also
                // keeps the event loop running for up to 20 ms.
                const QDeadlineTimer deadline(30000);
                while (!QFileInfo::exists(in("kid.pid")) && !deadline.hasExpired())
                    spy.wait(20);
                // Proves that the search by folder finds the running processes, so that an empty
                // result at the end means something.
                ASSERT_FALSE(testconverters::processesMentioning(dir.path()).isEmpty());
                if (c.end == End::Stop)
                    job->stop();
                else
                    job.reset();
            }
            // A destroyed job sends no signal, so only the other ways of ending have an outcome to
            // check.
            if (job) {
                ASSERT_TRUE(spy.wait(60000));
                const auto outcome = spy.value(0).value(0).value<ConverterResult>().outcome;
                EXPECT_EQ(outcome, c.end == End::Stop        ? ConverterOutcome::Stopped
                                   : c.end == End::TimeLimit ? ConverterOutcome::TimedOut
                                                             : ConverterOutcome::Finished);
            }
        }
        // If the child had never been started, the check for leftover processes would pass without
        // testing anything.
        EXPECT_TRUE(QFileInfo::exists(in("kid.pid")));
        EXPECT_EQ(testconverters::processesLeft(dir.path()), QList<qint64>());
    }
}

// Names holding "?", "*" or ";" are legal file names: each converts exactly
// its own drawing, beside drawings that such a name would match as a pattern.
TEST_F(ConverterRun, NamesThatLookLikePatternsConvertTheirOwnDrawing)
{
    // Each odd name stands beside a drawing it could be mistaken for: "v?" matches "v1", "s*"
    // matches "st", and "a;b.dwg" split at the semicolon would name "b.dwg".
    const QStringList names{"v?.dwg", "v1.dwg", "s*.dwg", "st.dwg", "a;b.dwg", "b.dwg"};
    for (const QString& name : names) {
        // Each drawing gets a source text with its own name in it, so the content of the result
        // shows which drawing was converted, not only what the output is called.
        writeFixtureFile(in(name + ".src"), "drawn from " + name.toUtf8());
        drawing("dxf " + name.toUtf8() + ".src\n", name);
    }
    const QString log = dir.filePath("runs.log");
    qputenv("TESSALINE_STANDIN_LOG", log.toUtf8());
    for (const QString& name : {QStringLiteral("v?.dwg"), QStringLiteral("s*.dwg"), QStringLiteral("a;b.dwg")}) {
        SCOPED_TRACE(name.toStdString());
        // Emptied for each name, so that the listing below shows the files of this run alone.
        QDir(output()).removeRecursively();
        QDir().mkpath(output());
        QFile::remove(log);
        library::ConverterJob job;
        const ConverterResult result = run(job, request(in(name)));
        const QString dxf = QFileInfo(name).completeBaseName() + ".dxf";
        EXPECT_EQ(result.dxf, output() + "/" + dxf);
        EXPECT_EQ(QDir(output()).entryList(QDir::Files), QStringList{dxf});
        EXPECT_EQ(readFixtureFile(output() + "/" + dxf), "drawn from " + name.toUtf8());
        // One line in the log means the converter ran once for the one drawing.
        EXPECT_EQ(readFixtureFile(log).count('\n'), 1);
    }
    qunsetenv("TESSALINE_STANDIN_LOG");
}

// The same with the bundled converter on two real drawings: "v?.dwg" is
// converted alone, and nothing of the converter is left running.
TEST_F(ConverterRun, BundledConverterTakesANameAsOneFile)
{
    const QString bundled = testconverters::bundled();
    if (!QFileInfo(bundled).isExecutable())
        GTEST_SKIP() << "the bundled converter is not built";
    const QString corpus = testpaths::corpusDir() + "/dwg/";
    ASSERT_TRUE(QFile::copy(corpus + "AC1015/libredwg__sample_2000.dwg", in("v?.dwg")));
    // A different drawing that "v?.dwg" would match as a pattern. If the name were taken that way,
    // a "v1.dxf" would appear in the output as well.
    ASSERT_TRUE(QFile::copy(corpus + "AC1018/libredwg__2004-Line.dwg", in("v1.dwg")));
    library::ConverterJob job;
    const ConverterResult result = run(job, request(in("v?.dwg"), 20000, bundled));
    EXPECT_EQ(result.outcome, ConverterOutcome::Finished) << result.reason().toStdString();
    EXPECT_EQ(QDir(output()).entryList(QDir::Files), QStringList{"v?.dxf"});
    EXPECT_EQ(testconverters::processesLeft(dir.path()), QList<qint64>());
}

// Names that are not UTF-8 (a drawing unpacked from a Windows archive in code
// page 932, a folder of such a name): the converter converts exactly that
// file, the DXF bears the drawing's own bytes, and no other file of the output
// folder is touched.
TEST_F(ConverterRun, NamesThatAreNotUtf8AreConvertedByTheirBytes)
{
    // Names are kept as bytes, since a name such as "Valve" followed by 0xFF is not valid UTF-8.
    // The output folder varies too, as its name can have the same problem.
    struct Case {
        const char* label;
        QByteArray drawingName;
        QByteArray outputName;
        QByteArray dxfName;
    };
    const Case cases[] = {
        {"cp932 drawing", bytenames::kCp932DrawingName, "out", "\x83\x65\x83\x58\x83\x67.dxf"},
        {"stray byte", "Valve\xff.dwg", "out", "Valve\xff.dxf"},
        {"cp932 output folder", "plain.dwg", "\x8f\x6f\x97\xcd", "plain.dxf"},
    };
    // A temporary folder of this test's own, so that other tests running at
    // the same time leave nothing in the folder looked at below.
    QTemporaryDir privateTemp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(privateTemp.path()));
    // Runs on every way out of the test, also when an ASSERT returns early, so later tests get the
    // old temporary folder back. An empty old value is treated as not set.
    const auto restoreTemp = qScopeGuard([&] {
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    });
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    // The path to the DXF source is absolute here, so it is found wherever the converter is given
    // the drawing from.
    const QByteArray instructions = "dxf " + QFile::encodeName(in("line.dxf")) + "\n";
    // A file of the readable name that the converter must leave alone.
    ASSERT_TRUE(writeFixtureFile(output() + QStringLiteral("/テスト.dxf"), "keep me"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray drawingBytes = base + "in/" + c.drawingName;
        const QByteArray outputBytes = base + c.outputName;
        ASSERT_TRUE(bytenames::writeFile(drawingBytes, instructions));
        ::mkdir(outputBytes.constData(), 0755);
        library::ConverterRequest r = request(platform::fileNameFromBytes(drawingBytes));
        r.outputFolder = platform::fileNameFromBytes(outputBytes);
        // The DXF must carry the bytes of the drawing's name with only the extension changed, not
        // a readable form of it.
        const QString expected = platform::fileNameFromBytes(outputBytes + '/' + c.dxfName);

        library::ConverterJob job;
        const ConverterResult result = run(job, r);
        EXPECT_EQ(result.outcome, ConverterOutcome::Finished) << result.reason().toStdString();
        EXPECT_EQ(result.dxf, expected);
        QFile dxf;
        ASSERT_TRUE(platform::openForRead(dxf, expected));
        EXPECT_EQ(dxf.readAll(), kLineDxf);
        dxf.close();

        // The blocking run below writes to the same path, so the first result has to go before the
        // second can prove anything.
        ASSERT_TRUE(platform::removeFile(expected));
        const ConverterResult waited = library::runConverter(r);
        EXPECT_EQ(waited.dxf, expected);
        EXPECT_TRUE(platform::isFile(expected));
        platform::removeFile(expected);
    }
    // The code page 932 name reads as テスト, so a converter that wrote under the readable name would
    // have overwritten this file.
    EXPECT_EQ(readFixtureFile(output() + QStringLiteral("/テスト.dxf")), "keep me");
    // The private folders the drawings were handed over through are gone.
    EXPECT_EQ(QDir::tempPath(), privateTemp.path());
    EXPECT_TRUE(QDir(privateTemp.path())
                    .entryList({QStringLiteral("tessaline-convert-*")}, QDir::AllEntries)
                    .isEmpty());
    // Removes the names that are not UTF-8 by their bytes before the temporary folder cleans up
    // after itself.
    bytenames::removeTree(dir.path());
}

// The bundled converter converts a corpus drawing copied under a code page 932
// name, through the same hand-over.
TEST(BundledConverter, ConvertsADrawingOfACp932Name)
{
    if (!QFileInfo(testconverters::bundled()).isExecutable())
        GTEST_SKIP() << "the bundled converter is not built";
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    ASSERT_TRUE(bytenames::copyFile(testpaths::corpusDir() + "/dwg/AC1015/libredwg__sample_2000.dwg",
                                    base + bytenames::kCp932DrawingName));
    library::ConverterRequest r;
    r.program = testconverters::bundled();
    r.drawing = platform::fileNameFromBytes(base + bytenames::kCp932DrawingName);
    r.outputFolder = dir.path();
    const ConverterResult result = library::runConverter(r);
    // The reason is printed on a mismatch because a failed conversion leaves the path empty, which
    // alone would not tell why.
    ASSERT_EQ(platform::fileNameToBytes(result.dxf), base + "\x83\x65\x83\x58\x83\x67.dxf")
        << result.reason().toStdString();
    QFile dxf;
    ASSERT_TRUE(platform::openForRead(dxf, result.dxf));
    // The exact output of a real conversion is not fixed here, so the test only looks for the
    // section that holds the drawing's contents.
    EXPECT_TRUE(dxf.readAll().contains("ENTITIES"));
    dxf.close();
    bytenames::removeTree(dir.path());
}

// A request to the serving converter carries a name that is not UTF-8 as
// the base64 of its bytes, which the bundled converter takes byte for byte.
TEST(BundledConverter, ServingRequestsCarryTheBytesOfAName)
{
    // A path that is valid UTF-8 goes under the plain field name as text. Any other goes under the
    // name with "_bytes" added, as base64.
    const struct {
        QString path;
        const char* field;
        QString value;
    } cases[] = {
        {QStringLiteral("/lib/図面.dwg"), "input", QStringLiteral("/lib/図面.dwg")},
        {platform::fileNameFromBytes("/lib/" + bytenames::kCp932DrawingName), "input_bytes",
         QString::fromLatin1(("/lib/" + bytenames::kCp932DrawingName).toBase64())},
    };
    for (const auto& c : cases) {
        QJsonObject request;
        library::setServeRequestPath(request, QStringLiteral("input"), c.path);
        // Exactly one of the two forms may be present, so that the converter never has to choose
        // between them.
        EXPECT_EQ(request.keys(), QStringList{c.field});
        EXPECT_EQ(request.value(c.field).toString(), c.value);
    }

    // The form of the request has been checked by now and needs no converter. Only the exchange
    // below is skipped.
    if (!QFileInfo(testconverters::bundled()).isExecutable())
        GTEST_SKIP() << "the bundled converter is not built";
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    ASSERT_TRUE(bytenames::copyFile(testpaths::corpusDir() + "/dwg/AC1015/libredwg__sample_2000.dwg",
                                    base + bytenames::kCp932DrawingName));
    QJsonObject request{{"id", 1}};
    library::setServeRequestPath(request, "input", platform::fileNameFromBytes(base + bytenames::kCp932DrawingName));
    // The output name is not UTF-8 either, so both paths of the request take the form that carries
    // bytes.
    library::setServeRequestPath(request, "output", platform::fileNameFromBytes(base + "\x83\x65.dxf"));
    QProcess serving;
    serving.start(testconverters::bundled(), {QStringLiteral("--serve")});
    ASSERT_TRUE(serving.waitForStarted());
    // A request is a single line of JSON: the compact form has no line breaks of its own, and the
    // added one ends the request.
    serving.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    // The end of its input tells the serving converter that no more requests follow. Without it
    // the process would keep waiting and the wait below would run into its limit.
    serving.closeWriteChannel();
    ASSERT_TRUE(serving.waitForFinished(60000));
    // With one request sent, the whole output is parsed as one answer.
    const QJsonObject answer = QJsonDocument::fromJson(serving.readAllStandardOutput().trimmed()).object();
    EXPECT_TRUE(answer.value("ok").toBool()) << answer.value("reason").toString().toStdString();
    EXPECT_TRUE(platform::isFile(platform::fileNameFromBytes(base + "\x83\x65.dxf")));
    bytenames::removeTree(dir.path());
}
