// A load told to stop: the read ends within a few thousand pairs (also in
// the part of a large file read beside it), nothing is reported, and the
// load says it stopped with its store emptied.
#include "dxf/loaddrawing.h"
#include "dxf/progress.h"
#include "dxf/reader.h"
#include "platform/reportsink.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

namespace {

using namespace dxf;

constexpr int kLines = 300000; // about 13 MB: read in two parts
constexpr int kPairsPerLine = 7;

// A drawing of kLines lines, one pair per two text lines.
QString writeLines(const QTemporaryDir& dir)
{
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
                       "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < kLines; ++i)
        text += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n11\n" + std::to_string(i)
            + "\n21\n5\n";
    text += "0\nENDSEC\n0\nEOF\n";
    const QString path = dir.filePath("lines.dxf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text.data(), qint64(text.size()));
    return path;
}

// Progress that sets the stop once it reaches a step.
class StoppingProgress final : public DxfProgress {
public:
    StoppingProgress(std::atomic<bool>& stop, int atStep) : m_stop(stop), m_atStep(atStep) {}
    void setMaximum(int) override {}
    int position() const override { return m_position; }
    void setPosition(int position) override
    {
        m_position = position;
        if (position >= m_atStep)
            m_stop.store(true);
    }

private:
    std::atomic<bool>& m_stop;
    int m_atStep;
    int m_position = 0;
};

class LoadStopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = writeLines(dir);
        ASSERT_FALSE(path.isEmpty());
    }

    QTemporaryDir dir;
    QString path;
    platform::CollectingReportSink reports;
};

// The stop set before the read, and set once a fiftieth of the file is read
// (the second part then already runs): the read ends a few thousand pairs
// later.
TEST_F(LoadStopTest, ReadEndsSoonAfterTheStop)
{
    struct Case {
        const char* name;
        int atStep;              // progress step that sets the stop (0: set before)
        std::size_t mostLines;   // lines read at most
    };
    const std::size_t slack = 4096 / kPairsPerLine + 1;
    const Case cases[] = {
        {"before the read", 0, slack},
        {"after a fiftieth", 1, std::size_t(kLines) / 50 + 2 * slack},
    };
    for (const Case& c : cases) {
        std::atomic<bool> stop{c.atStep == 0};
        StoppingProgress progress(stop, c.atStep == 0 ? 1000 : c.atStep);
        DxfStore s;
        QString result, version;
        ReadSplit split;
        ReadDxf(s, path, &progress, &reports, result, "CP932", version, &split, &stop);
        EXPECT_EQ(result, "stopped") << c.name;
        EXPECT_LE(s.DrawLines.size(), c.mostLines) << c.name;
        EXPECT_FALSE(split.joined) << c.name;
    }
    EXPECT_TRUE(reports.reports.empty());
}

// Without a stop the same file is read whole (the fixture is large enough
// to be worth stopping).
TEST_F(LoadStopTest, UnstoppedReadTakesEveryLine)
{
    std::atomic<bool> stop{false};
    DxfStore s;
    QString result, version;
    ReadDxf(s, path, nullptr, &reports, result, "CP932", version, nullptr, &stop);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(s.DrawLines.size(), std::size_t(kLines));
}

// A load stopped while reading, or between reading and preparing: stopped,
// the store emptied, nothing reported, the preparation not reached.
TEST_F(LoadStopTest, StoppedLoadSaysSoAndKeepsNothing)
{
    for (const bool inRead : {true, false}) {
        std::atomic<bool> stop{false};
        StoppingProgress progress(stop, inRead ? 1 : 1000000);
        LoadOptions options;
        options.progress = &progress;
        options.keepPartial = true;
        options.stop = &stop;
        bool readWhole = false;
        options.beforePrepare = [&](const DxfStore&) {
            readWhole = true;
            stop.store(true);
        };
        DxfStore s;
        EXPECT_EQ(loadDrawing(s, path, &reports, options), LoadOutcome::Stopped) << inRead;
        EXPECT_EQ(readWhole, !inRead);
        EXPECT_TRUE(s.DrawLines.empty()) << inRead;
        EXPECT_TRUE(s.Layers.empty()) << inRead;
    }
    EXPECT_TRUE(reports.reports.empty());
}

} // namespace
