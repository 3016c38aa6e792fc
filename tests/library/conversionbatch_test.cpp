// The conversion batch with the stand-in converter and a scripted prompt:
// what it asks and tells, which bitmaps it writes, the failure list, Cancel,
// and the folder and tree scopes.
#include "library/conversionbatch.h"
#include "library/converterfront.h"
#include "support/converters.h"
#include "support/drawingtree.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

namespace {

using Scope = library::ConversionBatch::Scope;

// A DXF of two lines across its extents.
const QByteArray kLinesDxf = "0\nSECTION\n2\nENTITIES\n"
                             "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n"
                             "0\nLINE\n8\n0\n10\n0\n20\n50\n11\n100\n21\n0\n"
                             "0\nENDSEC\n0\nEOF\n";
const QString kTitle = QStringLiteral("DWG->DXF->BMP 変換");

// Answers questions from a queue (No when it is empty) and records every
// question and message as "kind|title|text".
class ScriptedPrompt final : public library::UserPrompt {
public:
    // Taken from the front, one for each question, so a case lists its answers in the order the
    // questions come.
    QList<bool> answers;
    QStringList shown;

    // The question is recorded before it is answered, because the answer runs inside this call and
    // may lead straight to the next message. The check for an empty list comes first, since
    // takeFirst must not be called on one.
    void ask(const QString& title, const QString& text, std::function<void(bool)> answer) override
    {
        shown << "ask|" + title + "|" + text;
        answer(!answers.isEmpty() && answers.takeFirst());
    }
    void tell(const QString& title, const QString& text) override { shown << "tell|" + title + "|" + text; }
    void warn(const QString& title, const QString& text) override { shown << "warn|" + title + "|" + text; }
};

class Batch : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    library::Converter converter;
    // Declared after the converter and the prompt it is given, as members are built in the order
    // of their declaration and destroyed in reverse.
    library::ConversionBatch batch{converter, prompt};
    QStringList statuses;

    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(testconverters::standIn()).isExecutable()) << "build the stand-in";
        ASSERT_TRUE(QDir().mkpath(dir.filePath("convert")));
        batch.setConversionFolder(dir.filePath("convert"));
        converter.setRegistered(testconverters::standIn());
        // Connected before a test adds a slot of its own, so a status is already recorded when
        // that slot reacts to it by cancelling.
        QObject::connect(&batch, &library::ConversionBatch::status, [this](const QString& s) { statuses << s; });
    }

    // A drawing in the library folder that tells the stand-in what to do.
    QString drawing(const QString& path, const QByteArray& instructions)
    {
        const QString full = dir.filePath("lib/" + path);
        EXPECT_TRUE(writeFixtureFile(full, instructions));
        EXPECT_TRUE(writeFixtureFile(QFileInfo(full).path() + "/line.dxf", kLinesDxf));
        return full;
    }
    QString at(const QString& path) const { return dir.filePath("lib/" + path); }
    // A picture beside a drawing.
    void picture(const QString& path) const
    {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::white);
        EXPECT_TRUE(image.save(at(path), "BMP"));
    }

    // Runs a started batch to its end; whether it was cancelled.
    bool runToEnd()
    {
        // The spies are set up after the batch was started, which works because the batch reports
        // its end from the event loop that wait() runs. A test that expects the end sooner must
        // create its spies before start().
        QSignalSpy done(&batch, &library::ConversionBatch::drawingsDone);
        QSignalSpy finished(&batch, &library::ConversionBatch::finished);
        EXPECT_TRUE(finished.wait(60000));
        EXPECT_FALSE(batch.isRunning());
        // The first argument of drawingsDone tells whether the batch was cancelled. A signal that
        // is missing or comes twice gives false, the same as a run to the end.
        return done.size() == 1 && done.at(0).at(0).toBool();
    }

    // The failure list as "file name|reason" lines.
    QStringList failures() const
    {
        QStringList lines;
        for (const QByteArray& line : readFixtureFile(batch.failureListPath()).split('\n'))
            if (!line.isEmpty()) {
                const QString text = QString::fromUtf8(line);
                // The path is cut to the file name because the temporary folder differs from run
                // to run. Taking the rest from field 1 on keeps a reason whole even if it holds
                // tabs.
                lines << QFileInfo(text.section('\t', 0, 0)).fileName() + "|" + text.section('\t', 1);
            }
        return lines;
    }
};

TEST_F(Batch, AsksConvertsDrawsAndListsFailures)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, QByteArray>> drawings;  // name, instructions
        QList<bool> answers;
        int cancelAt;            // Cancel once the status shows this drawing (0: never)
        bool unstartable;        // the registered converter is no program
        QStringList shown;       // what the prompt asked and told
        QStringList bitmaps;     // drawings that got theirs
        QStringList failureList; // "file name|reason"
        bool cancelled;
    };
    const QString ask3 = "ask|" + kTitle + "|3 ファイルあります。実行しますか？";
    const QList<std::pair<QString, QByteArray>> three = {
        {"a-first.dwg", "dxf line.dxf\n"}, {"b-second.dwg", "dxf line.dxf\n"}, {"c-third.dwg", "dxf line.dxf\n"}};
    const Case cases[] = {
        {"nothing to convert: every drawing shows a picture",
         {{"a-first.dwg", "dxf line.dxf\n"}, {"a-first.bmp", {}}}, {true}, 0, false,
         {"ask|" + kTitle + "|0 ファイルあります。実行しますか？"}, {}, {}, false},
        {"the user says no", three, {false}, 0, false, {ask3}, {}, {}, false},
        {"all converted", three, {true}, 0, false, {ask3}, {"a-first", "b-second", "c-third"}, {}, false},
        {"some fail, the list is offered",
         {{"a-first.dwg", "stderr cannot read\nexit 1\n"},
          {"b-second.dwg", "dxf line.dxf\n"},
          {"c-third.dwg", "exit 3\n"},
          {"d-fourth.dwg", "exit 0\n"}},
         {true, false}, 0, false,
         {"ask|" + kTitle + "|4 ファイルあります。実行しますか？",
          "ask|" + kTitle + "|3 ファイルを変換できませんでした。一覧を開きますか？"},
         {"b-second"},
         {"a-first.dwg|cannot read", "c-third.dwg|終了コード 3", "d-fourth.dwg|" + dir.filePath("convert/d-fourth.dxf") + " ファイルが見つかりません．"},
         false},
        {"cancel mid-batch: the drawing under way completes", three, {true}, 2, false, {ask3},
         {"a-first", "b-second"}, {}, true},
        {"a converter that cannot start: one box, the batch ends", three, {true}, 0, true,
         {ask3, "warn|エラー|起動に失敗しました．"}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bitmaps of the case before must go, since a drawing that has a picture beside it is
        // left out of the batch and the next case would count too few.
        QDir(at("")).removeRecursively();
        QFile::remove(batch.failureListPath());
        prompt.shown.clear();
        prompt.answers = c.answers;
        statuses.clear();
        QStringList drawings;
        for (const auto& [name, instructions] : c.drawings) {
            // The table mixes drawings and pictures: an entry ending in ".bmp" becomes a picture
            // on disk, and only the others are passed to the batch.
            if (name.endsWith(".bmp"))
                picture(name);
            else
                drawings << drawing(name, instructions);
        }
        // This file exists but cannot be run, so start() accepts it and the failure shows when the
        // first drawing is converted. A path that does not exist is refused by start() itself.
        const QString unstartable = drawing("not-a-program", "");
        converter.setRegistered(c.unstartable ? unstartable : testconverters::standIn());
        QMetaObject::Connection cancelling;
        if (c.cancelAt > 0)
            cancelling = QObject::connect(&batch, &library::ConversionBatch::status, [&, c](const QString& s) {
                if (s.startsWith(QStringLiteral("%1/").arg(c.cancelAt)))
                    batch.cancel();
            });

        ASSERT_TRUE(batch.start(Scope::Folder, drawings));
        EXPECT_EQ(runToEnd(), c.cancelled);
        // Otherwise the slot would stay connected and cancel the following cases as well. Where a
        // case set none, the connection is empty and disconnecting it does nothing.
        QObject::disconnect(cancelling);

        EXPECT_EQ(prompt.shown, c.shown);
        for (const auto& [name, instructions] : c.drawings) {
            const QString base = QFileInfo(name).completeBaseName();
            // A drawing that came with a picture has a bitmap in any case, so its presence would
            // say nothing about the batch.
            const bool pictureGiven = c.drawings.contains({base + ".bmp", QByteArray()});
            if (!name.endsWith(".dwg") || pictureGiven)
                continue;
            const QString bitmap = at(base + ".bmp");
            // Compared both ways: a drawing that failed, was declined or came after Cancel must
            // have no bitmap.
            EXPECT_EQ(QFileInfo::exists(bitmap), c.bitmaps.contains(base)) << qPrintable(base);
            if (c.bitmaps.contains(base)) {
                QImage image;
                EXPECT_TRUE(image.load(bitmap, "BMP"));
                EXPECT_EQ(image.size(), QSize(256, 220));
                // A bitmap of the right size could still be blank, so enough lit pixels must show
                // that the lines were drawn.
                EXPECT_GT(testconverters::litPixels(image), 100);
            }
        }
        EXPECT_EQ(failures(), c.failureList) << failures().join(" / ").toStdString();
        // The DXF files are only a step on the way and must be gone however the case ended, after
        // failures and Cancel too.
        EXPECT_TRUE(QDir(dir.filePath("convert")).entryList({"*.dxf"}, QDir::Files).isEmpty());
    }
}

TEST_F(Batch, TheTreeCoversEveryFolderBelowTheTopWithShorterBitmaps)
{
    drawing("upper/drawing-one.dwg", "dxf line.dxf\n");
    drawing("upper/lower/drawing-two.dwg", "dxf line.dxf\n");
    drawing("upper/lower/drawing-old.dwg", "dxf line.dxf\n");
    // With a picture beside it this third drawing is skipped, which is why the status counts 2
    // files and not 3.
    picture("upper/lower/drawing-old.bmp");
    prompt.answers = {true};

    // The tree scope gets no list of drawings. It finds them itself below the folder given as the
    // third argument.
    ASSERT_TRUE(batch.start(Scope::Tree, {}, at("")));
    EXPECT_FALSE(runToEnd());

    EXPECT_EQ(statuses, (QStringList{"2 Files", "1 / 2 DWG->DXF->BMP 変換中... ",
                                     "2 / 2 DWG->DXF->BMP 変換中... "}));
    for (const char* bitmap : {"upper/drawing-one.bmp", "upper/lower/drawing-two.bmp"}) {
        QImage image;
        EXPECT_TRUE(image.load(at(bitmap), "BMP")) << bitmap;
        EXPECT_EQ(image.size(), QSize(256, 145));
    }
}

TEST_F(Batch, DoesNotStartWithoutAConverterOrAnythingToLookAt)
{
    // The drawing is there for the last of the three calls, so that only the missing converter can
    // be the reason for the refusal. The first two have an empty list and an empty top folder.
    drawing("a-first.dwg", "dxf line.dxf\n");
    EXPECT_FALSE(batch.start(Scope::Folder, {}));
    EXPECT_FALSE(batch.start(Scope::Tree, {}, QString()));
    converter.setRegistered(dir.filePath("no-such-converter"));
    EXPECT_FALSE(batch.start(Scope::Folder, {at("a-first.dwg")}));
    EXPECT_FALSE(batch.isRunning());
    EXPECT_TRUE(prompt.shown.isEmpty());
}

// Cancel while the drawings are listed: the batch ends at once, asks nothing,
// and the listing's result never arrives.
TEST_F(Batch, CancelWhileListingEndsWithoutAQuestion)
{
    drawing("a-first.dwg", "dxf line.dxf\n");
    // Both spies exist before start(), because cancel() sends its signals before it returns and no
    // event loop runs in between.
    QSignalSpy done(&batch, &library::ConversionBatch::drawingsDone);
    QSignalSpy finished(&batch, &library::ConversionBatch::finished);
    ASSERT_TRUE(batch.start(Scope::Folder, {at("a-first.dwg")}));
    batch.cancel();
    ASSERT_EQ(done.size(), 1);
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_EQ(finished.size(), 1);
    // Lets the listing finish on its thread and then delivers whatever it posted. Without these
    // two steps the checks below would pass merely because the result had not arrived yet.
    library::jobPool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompt.shown.isEmpty());
    EXPECT_EQ(finished.size(), 1);
}

} // namespace
