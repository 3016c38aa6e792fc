// The converter kept running: real drawings through the bundled converter's
// serving mode, one answer each, a drawing that brings a limit down or a
// server that dies failing alone, names that are not UTF-8, and no process
// left once the service goes.
#include "library/convertservice.h"
#include "support/converters.h"
#include "support/drawingtree.h"
#include "support/paths.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using library::ConvertAnswer;
using library::ConvertService;

namespace {

// Both paths are relative to the corpus folder and go through corpus() before use. The first
// drawing converts when no limit stops it; the second is the one that LibreDWG refuses.
const QString kSmall = QStringLiteral("/dwg/AC1015/libredwg__sample_2000.dwg");
const QString kUnreadable = QStringLiteral("/dwg/AC1018/libredwg__example_2004.dwg");

QString corpus(const QString& file) { return testpaths::corpusDir() + file; }

// Collects answers in the order they arrive, which is what lets a test compare got[i] with its
// i-th request. The connection holds the address of this object, so it must not be copied or moved
// while the service can still answer.
struct Answers {
    QList<std::pair<quint64, ConvertAnswer>> got;
    explicit Answers(ConvertService& service)
    {
        QObject::connect(&service, &ConvertService::converted, &service,
                         [this](quint64 id, const ConvertAnswer& a) { got.append({id, a}); });
    }
    // Runs the event loop until the total since construction reaches count, so after waitFor(1)
    // the second request needs waitFor(2). Returns false when the time runs out. The test is >=,
    // so a surplus answer does not make it fail.
    bool waitFor(int count, int ms = 60000)
    {
        return QTest::qWaitFor([&] { return got.size() >= count; }, ms);
    }
};

// A stand-in server written as a shell script.
QString script(const QTemporaryDir& dir, const QByteArray& body)
{
    // The name is fixed, so a second call with the same directory replaces the first script.
    const QString path = dir.filePath("server.sh");
    writeFixtureFile(path, "#!/bin/sh\n" + body);
    // The service runs the file directly through its #! line, so it needs the execute bit that a
    // newly written file lacks.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// A fatal failure in SetUp() keeps the test body from running, so a build without the bundled
// converter gives one clear message instead of a timeout in each test. The output folder is new
// for each test and goes with it.
class ConvertServiceRun : public ::testing::Test {
protected:
    QTemporaryDir out;
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(testconverters::bundled()).isExecutable()) << "the bundled converter";
    }
};

} // namespace

// Queues four requests before the event loop runs, with failing drawings between good ones. The
// last one converting in the same server shows that a refused drawing and a missing file cost
// neither the server nor the requests behind them.
TEST_F(ConvertServiceRun, OneServerConvertsEachDrawingAndAnswersEachRequestOnce)
{
    ConvertService service(testconverters::bundled());
    Answers answers(service);
    struct Case {
        QString drawing;
        bool ok;
        // The exact text expected. An empty string leaves it open: the missing file only has to
        // give some reason.
        const char* reason;
    };
    const Case cases[] = {
        {corpus(kSmall), true, ""},
        {corpus(kUnreadable), false, "table index is out of bounds"},
        {out.filePath("missing.dwg"), false, ""},
        {corpus("/dwg/AC1032/libredwg__2018-Line.dwg"), true, ""},
    };
    QList<quint64> ids;
    // The case index names the output, so case 3 writes 3.dxf and the loop below can find it
    // again.
    for (int i = 0; i < 4; ++i)
        ids.append(service.convert(cases[i].drawing, out.filePath(QStringLiteral("%1.dxf").arg(i))));
    EXPECT_TRUE(answers.got.isEmpty());  // never before convert() has returned
    // The count includes the request already handed to the server, not just those waiting behind
    // it.
    EXPECT_EQ(service.pending(), 4);
    ASSERT_TRUE(answers.waitFor(4));
    for (int i = 0; i < 4; ++i) {
        const auto& [id, a] = answers.got[i];
        // Compared by position, so this checks the order of the answers as well as their ids.
        EXPECT_EQ(id, ids[i]);
        EXPECT_EQ(a.ok, cases[i].ok) << i << " " << a.reason.toStdString();
        // The output exists exactly when the answer is ok: a failed conversion must not leave a
        // partial file under the requested name.
        EXPECT_EQ(QFileInfo(out.filePath(QStringLiteral("%1.dxf").arg(i))).isFile(), cases[i].ok) << i;
        if (!cases[i].ok) {
            EXPECT_FALSE(a.reason.isEmpty()) << i;
        }
        // Reads the first character, which is zero for "", so the exact comparison is skipped
        // there.
        if (*cases[i].reason) {
            EXPECT_EQ(a.reason, cases[i].reason);
        }
        // The answer carries file names as raw bytes, hence the encoding before the comparison.
        EXPECT_EQ(a.input, QFile::encodeName(cases[i].drawing));
    }
    EXPECT_EQ(service.serversStarted(), 1);
    EXPECT_EQ(service.pending(), 0);
    // 0.dxf comes from the first case. Looking for its entities section rules out a file that
    // exists but holds no drawing.
    EXPECT_TRUE(readFixtureFile(out.filePath("0.dxf")).contains("ENTITIES"));
}

// A drawing over the server's time limit (as a drawing that hangs LibreDWG)
// loses its worker and fails with the limit; the same server goes on.
TEST_F(ConvertServiceRun, ADrawingThatHangsTheWorkerFailsAlone)
{
    // Set before the service exists, so that the server process can inherit it. A thousandth of a
    // second is too short for even the small drawing.
    qputenv("TESSALINE_DWG2DXF_TIME_S", "0.001");
    // The variable belongs to the whole test process; left set, it would make the later tests run
    // into the same limit.
    const auto restore = qScopeGuard([] { qunsetenv("TESSALINE_DWG2DXF_TIME_S"); });
    ConvertService service(testconverters::bundled());
    Answers answers(service);
    service.convert(corpus(kSmall), out.filePath("a.dxf"));
    service.convert(corpus(kSmall), out.filePath("b.dxf"));
    ASSERT_TRUE(answers.waitFor(2));
    for (const auto& [id, a] : answers.got) {
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.limit, "time");
        EXPECT_EQ(a.reason, "over the time limit of 0.001 s");
    }
    // Neither output name may exist, nor a temporary file of the worker that was stopped.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(service.serversStarted(), 1);
}

// The drawing that goes over the limit is sent first, so the good one behind it shows that the
// same server still works afterwards. The limit field names which limit was hit.
TEST_F(ConvertServiceRun, ADrawingOverTheMemoryLimitFailsAndTheNextConverts)
{
    ConvertService service(testconverters::bundled());
    Answers answers(service);
    service.convert(testpaths::sourceDir() + "/../shared/findings/truncated-r2.6.dwg", out.filePath("t.dxf"));
    service.convert(corpus(kSmall), out.filePath("s.dxf"));
    ASSERT_TRUE(answers.waitFor(2));
    EXPECT_EQ(answers.got[0].second.limit, "memory");
    EXPECT_TRUE(answers.got[1].second.ok) << answers.got[1].second.reason.toStdString();
    EXPECT_EQ(service.serversStarted(), 1);
}

// A lone 0xe9 is not valid UTF-8, so a QString cannot carry this name and give the same bytes
// back. The request therefore goes through convertBytes().
TEST_F(ConvertServiceRun, NamesThatAreNotUtf8GoByteForByte)
{
    namespace fs = std::filesystem;
    // "Ventil-\xe9" in Latin-1.
    const QByteArray name = QByteArray("Ventil-") + char(0xe9);
    // Only the folder is encoded from a QString; the name is appended as bytes and never decoded.
    const QByteArray input = QFile::encodeName(out.path()) + "/" + name + ".dwg";
    const QByteArray output = QFile::encodeName(out.path()) + "/" + name + ".dxf";
    fs::copy_file(fs::path(QFile::encodeName(corpus(kSmall)).toStdString()), fs::path(input.toStdString()));
    ConvertService service(testconverters::bundled());
    Answers answers(service);
    service.convertBytes(input, output);
    ASSERT_TRUE(answers.waitFor(1));
    EXPECT_TRUE(answers.got[0].second.ok) << answers.got[0].second.reason.toStdString();
    EXPECT_EQ(answers.got[0].second.output, output);
    EXPECT_TRUE(fs::is_regular_file(fs::path(output.toStdString())));
    // Removed through the byte path, since the temporary directory cleans up by QString names,
    // which cannot spell this one.
    fs::remove(fs::path(input.toStdString()));
    fs::remove(fs::path(output.toStdString()));
}

// A server that ends in the middle of a drawing fails that drawing with what
// it said; the next request starts a new server.
TEST(ConvertService, AServerThatDiesFailsTheDrawingInItAndIsStartedAgain)
{
    QTemporaryDir dir;
    // Reading a line first makes the script die with a request in hand, not before one arrives.
    // Its error output becomes the tail of the reason below.
    const QString server = script(dir, "read line\necho 'worker: out of luck' >&2\nexit 3\n");
    ConvertService service(server);
    Answers answers(service);
    // These files need not exist: the script never opens them.
    service.convert("/lib/a.dwg", "/out/a.dxf");
    service.convert("/lib/b.dwg", "/out/b.dxf");
    ASSERT_TRUE(answers.waitFor(2, 10000));
    for (const auto& [id, a] : answers.got) {
        EXPECT_FALSE(a.ok);
        // The server did run, which sets this apart from a server that could not be started.
        EXPECT_FALSE(a.notStarted);
        EXPECT_EQ(a.reason, "the converter ended (exit code 3): worker: out of luck");
    }
    EXPECT_EQ(answers.got[1].second.input, "/lib/b.dwg");
    // Each script ends after one request, so two drawings take two starts.
    EXPECT_EQ(service.serversStarted(), 2);
}

TEST(ConvertService, AnAnswerThatNeverComesEndsTheServerWithItsGroup)
{
    QTemporaryDir dir;
    // The server starts a child of its own and never answers.
    const QString server = script(dir, "sleep 300 &\nread line\nsleep 300\n");
    ConvertService service(server);
    service.setAnswerLimitMs(500);
    Answers answers(service);
    service.convert("/lib/a.dwg", "/out/a.dxf");
    ASSERT_TRUE(answers.waitFor(1, 10000));
    EXPECT_FALSE(answers.got[0].second.ok);
    EXPECT_EQ(answers.got[0].second.limit, "time");
    // The limit is given in seconds: 500 ms becomes 0.5.
    EXPECT_EQ(answers.got[0].second.reason, QStringLiteral("0.5 秒以内に終わりませんでした．"));
    // Checked without a further wait, so the processes must be gone by the time the answer is
    // seen.
    EXPECT_TRUE(testconverters::processesLeft(dir.path()).isEmpty());
}

// Every queued request must get its own answer even though no process ever runs; notStarted lets a
// caller tell this from a drawing that failed.
TEST(ConvertService, AServerThatCannotStartFailsEachRequest)
{
    ConvertService service(QStringLiteral("/nonexistent/tessaline-dwg2dxf"));
    Answers answers(service);
    service.convert("/lib/a.dwg", "/out/a.dxf");
    service.convert("/lib/b.dwg", "/out/b.dxf");
    ASSERT_TRUE(answers.waitFor(2, 10000));
    for (const auto& [id, a] : answers.got) {
        EXPECT_TRUE(a.notStarted);
        EXPECT_EQ(a.reason, QStringLiteral("起動に失敗しました．"));
    }
}

TEST_F(ConvertServiceRun, NoProcessOutlivesTheServiceOrItsIdleLimit)
{
    auto service = std::make_unique<ConvertService>(testconverters::bundled());
    Answers answers(*service);
    service->convert(corpus(kSmall), out.filePath("a.dxf"));
    ASSERT_TRUE(answers.waitFor(1));
    // The process id serves below as the group id as well, which holds because the server leads a
    // group of its own.
    const qint64 server = service->serverProcessId();
    ASSERT_GT(server, 0);
    // Every process of the server's group (the server and its worker).
    const auto group = [server] {
        QList<qint64> members;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            QFile stat("/proc/" + entry + "/stat");
            // Skips folders of /proc that are not processes, and processes that ended after the
            // listing was made.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // The second field is the program name in parentheses and may itself hold spaces or
            // parentheses, so the split starts after the last ")". "41 (a b) S 40 41" gives S, 40,
            // 41: state, parent, group.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            // A zombie has already ended and only waits for its parent to collect it, so it does
            // not count as left over.
            if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == server)
                members.append(entry.toLongLong());
        }
        return members;
    };
    EXPECT_GE(group().size(), 2);
    // Set only now, so that the server is still there for the count above; the quiet time after
    // the next answer then ends it.
    service->setIdleLimitMs(200);
    service->convert(corpus(kSmall), out.filePath("b.dxf"));
    ASSERT_TRUE(answers.waitFor(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !service->isServing(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return group().isEmpty(); }, 5000));

    service->convert(corpus(kSmall), out.filePath("c.dxf"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->isServing(); }, 5000));
    service.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return group().isEmpty(); }, 5000));
}
