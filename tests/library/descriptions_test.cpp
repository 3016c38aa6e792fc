/*
 * Tests the status line text of a drawing and the lookup of drawing descriptions kept in one hint
 * file per folder. Each lookup goes through a FolderDescriptions object, which keeps what it read
 * and counts its reads, so the tests can tell a kept answer from a new read. The fixture writes
 * the hint file into a temporary folder, and the tests then change, remove from memory or block
 * that file between lookups. Throughout, no description (nullopt), an empty description and a
 * failed read are three different results.
 */
#include "library/descriptions.h"
#include "library/hintfile.h"
#include "support/drawingtree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using library::FolderDescriptions;

namespace {

// Month, day, minute and second are single digits, so the expected text also checks the padding
// with zeros.
const QDateTime kNoon(QDate(2024, 3, 5), QTime(12, 4, 9));

TEST(DrawingStatusText, DescriptionElseTimeAndName)
{
    EXPECT_EQ(library::drawingStatusText(QStringLiteral("Gate valve"), kNoon, "v.dwg"), QStringLiteral("Gate valve"));
    EXPECT_EQ(library::drawingStatusText(std::nullopt, kNoon, "v.dwg"),
              QStringLiteral("[2024/03/05 12:04:09] v.dwg"));
    // Described with an empty text: the line keeps what it shows.
    EXPECT_EQ(library::drawingStatusText(QString(), kNoon, "v.dwg"), std::nullopt);
    // No description and no file: nothing.
    EXPECT_EQ(library::drawingStatusText(std::nullopt, QDateTime(), "v.dwg"), std::nullopt);
}

class FolderDescriptionsTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path() + u'/'; }
    // The assertion ends only this helper when it fails; the calling test is marked as failed but
    // goes on.
    void writeHints(const QByteArray& text)
    {
        ASSERT_TRUE(writeFixtureFile(library::hintFilePath(folder()), text));
    }
};

// Names match without their extension and without regard to case: "A" answers a.dwg and "B"
// answers B.DWG. The miss for c.dwg must not cause a second read either.
TEST_F(FolderDescriptionsTest, ReadsTheFileOnceForManyLookups)
{
    writeHints("A,first\nB,second\n");
    FolderDescriptions d;
    EXPECT_EQ(d.find(folder(), "a.dwg").description, QStringLiteral("first"));
    EXPECT_EQ(d.find(folder(), "B.DWG").description, QStringLiteral("second"));
    EXPECT_EQ(d.find(folder(), "c.dwg").description, std::nullopt);
    EXPECT_EQ(d.reads(), 1);
}

TEST_F(FolderDescriptionsTest, AnEditedFileIsReadAgain)
{
    writeHints("A,first\n");
    FolderDescriptions d;
    EXPECT_EQ(d.find(folder(), "a.dwg").description, QStringLiteral("first"));
    writeHints("A,changed text\n");  // another size
    EXPECT_EQ(d.find(folder(), "a.dwg").description, QStringLiteral("changed text"));
    QFile file(library::hintFilePath(folder()));
    writeHints("A,CHANGED TEXT\n");  // the same size, a later time
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Two quick writes can get the same file time, and the size is equal here, so the time is
    // moved a minute ahead to make the edit visible.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(d.find(folder(), "a.dwg").description, QStringLiteral("CHANGED TEXT"));
    // One read for each of the three contents.
    EXPECT_EQ(d.reads(), 3);
}

TEST_F(FolderDescriptionsTest, ForgetReadsAgainAndAnotherFolderHasItsOwnFile)
{
    writeHints("A,first\n");
    FolderDescriptions d;
    d.find(folder(), "a.dwg");
    // The file is unchanged, so only this call can cause the second read.
    d.forget();
    d.find(folder(), "a.dwg");
    EXPECT_EQ(d.reads(), 2);
    QTemporaryDir other;
    EXPECT_EQ(d.find(other.path() + u'/', "a.dwg").description, std::nullopt);
    // A folder without a hint file is a normal case, not a failed read.
    EXPECT_FALSE(d.find(other.path() + u'/', "a.dwg").readFailed);
}

// The first lookup finds no file, and that result must not be kept once one appears.
TEST_F(FolderDescriptionsTest, AFileThatAppearsIsRead)
{
    FolderDescriptions d;
    EXPECT_EQ(d.find(folder(), "a.dwg").description, std::nullopt);
    writeHints("A,\n");
    EXPECT_EQ(d.find(folder(), "a.dwg").description, QString());  // described, empty
}

TEST_F(FolderDescriptionsTest, AnUnreadableFileFailsAtEveryLookup)
{
    // A folder exists under the name but cannot be read as a file, which holds even for a user
    // whom permission bits would not stop.
    ASSERT_TRUE(QDir(folder()).mkdir(library::kHintFileName));  // a folder by the file's name
    FolderDescriptions d;
    EXPECT_TRUE(d.find(folder(), "a.dwg").readFailed);
    // The failure must not be kept as an empty set of descriptions, which would make the second
    // lookup look normal.
    EXPECT_TRUE(d.find(folder(), "a.dwg").readFailed);
}

} // namespace
