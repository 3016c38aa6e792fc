/*
 * Checks the text file that gives drawings their descriptions, from single lines up to the file on
 * disk. splitHintLine cuts a line into a name and a description, findDescription looks for the
 * line whose name matches a drawingKey, and updateHintLines brings the lines into step with a list
 * of drawings. makeOrUpdateHintFile does that to a real file, asking before it makes a new one and
 * keeping the encoding and line breaks of an existing one. The table tests cover the line
 * functions; the HintFile fixture compares whole files byte by byte.
 */
#include "library/hintfile.h"
#include "platform/codepage.h"
#include "platform/textfile.h"
#include "support/dwgfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace library;

namespace {

// Description files without a mark are read in the ANSI code page; these
// tests stand on a Japanese system's.
const bool kJapaneseCodePage = [] {
    // Runs while the program's globals are set up, before any test starts. A code page already set
    // in the environment is kept, which is why tests that depend on 932 check for it first.
    if (qEnvironmentVariableIsEmpty("TESSALINE_ANSI_CODEPAGE"))
        qputenv("TESSALINE_ANSI_CODEPAGE", "932");
    return true;
}();

struct LineCase {
    const char* name;
    QString line;
    // Holds at most two entries: none for a blank line, one when there is no comma, otherwise name
    // and description.
    QStringList fields;
};

class HintLine : public testing::TestWithParam<LineCase> {};

TEST_P(HintLine, SplitsIntoFields)
{
    EXPECT_EQ(splitHintLine(GetParam().line), GetParam().fields);
}

// The first comma outside quotes separates the fields, and later ones belong to the description:
// "k,a, b,c" gives "k" and "a, b,c". Blanks and tabs are trimmed around a field, full-width blanks
// are not. A quoted field ends at its closing quote and the rest up to the comma is dropped, so
// "ab"cd gives ab. The length 7 in the NUL case carries the text past the NUL, and the split
// literals stop a hex escape from swallowing the letter after it.
INSTANTIATE_TEST_SUITE_P(
    Lines, HintLine,
    testing::Values(
        LineCase{"quoted_with_comma", R"(valve01,"Gate valve, DN50")", {"valve01", "Gate valve, DN50"}},
        LineCase{"unquoted_keeps_its_blanks", "valve01,Gate valve DN50", {"valve01", "Gate valve DN50"}},
        LineCase{"unquoted_keeps_its_commas", "k,a, b,c", {"k", "a, b,c"}},
        LineCase{"name_with_blanks", u"フランジ JIS10K 50A,\"ＪＩＳ １０Ｋ\""_qs,
                 {u"フランジ JIS10K 50A"_qs, u"ＪＩＳ １０Ｋ"_qs}},
        LineCase{"part_numbers_after_blanks", u"KV-1234,ボール弁 10K 25A 品番KV-1234 6204ZZ GV-5678"_qs,
                 {"KV-1234", u"ボール弁 10K 25A 品番KV-1234 6204ZZ GV-5678"_qs}},
        LineCase{"full_width_blanks_kept", u"仕切\u3000弁,弁\u3000DN50\u3000"_qs,
                 {u"仕切\u3000弁"_qs, u"弁\u3000DN50\u3000"_qs}},
        LineCase{"no_comma", "valve01", {"valve01"}},
        LineCase{"no_comma_with_blanks_is_one_name", "valve01 Gate", {"valve01 Gate"}},
        LineCase{"trailing_comma", "valve01,", {"valve01", ""}},
        LineCase{"comma_then_blank_at_end", "valve01, ", {"valve01", ""}},
        LineCase{"empty_name", ",a", {"", "a"}},
        LineCase{"blanks_and_tabs_around", " \t a \t,\t b  c \t", {"a", "b  c"}},
        LineCase{"doubled_quotes", R"(k,"say ""hi"" now")", {"k", R"(say "hi" now)"}},
        LineCase{"quoted_name_and_description", R"("GATE VALVE","gate, valve.dwg")",
                 {"GATE VALVE", "gate, valve.dwg"}},
        LineCase{"unclosed_quote_runs_to_end", R"(k,"open, end)", {"k", "open, end"}},
        LineCase{"text_after_closing_quotes", R"("ab"cd,"e" f)", {"ab", "e"}},
        LineCase{"quote_inside_unquoted_field", R"(a"b,c "d")", {R"(a"b)", R"(c "d")"}},
        LineCase{"control_characters_inside_kept", QString("a\x01" "b,c\x1f" "d\x1f"), {"a\x01" "b", "c\x1f" "d"}},
        LineCase{"nul_ends_the_line", QString::fromUtf16(u"a,b\0c,d", 7), {"a", "b"}},
        LineCase{"blank_line", "   ", {}},
        LineCase{"comment", "//C,old", {"//C", "old"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HintKeys, UpperCaseOnlyAsciiLettersAndDropTheLastExtension)
{
    // Only a to z change: ä and the full-width ｂ stay as they are, so keys do not depend on the
    // locale.
    EXPECT_EQ(asciiUpper(u"valve-ä_ｂ01"), u"VALVE-ä_ｂ01"_qs);
    EXPECT_EQ(drawingKey("valve01.dwg"), "VALVE01");
    EXPECT_EQ(drawingKey("VALVE01.DWG"), "VALVE01");
    // Only the last extension goes, so "a.b.dwg" keeps its inner dot and gives "A.B".
    EXPECT_EQ(drawingKey("a.b.dwg"), "A.B");
    EXPECT_EQ(drawingKey(".dwg"), "");
    EXPECT_EQ(newHintLine("valve01.dwg"), "VALVE01,valve01.dwg");
    // The blank makes newHintLine quote both fields; finding the description again shows that a
    // written line reads back under its own key.
    const QString line = newHintLine("gate valve.dwg");
    EXPECT_EQ(findDescription({line}, drawingKey("gate valve.dwg")), "gate valve.dwg");
}

struct LookupCase {
    const char* name;
    QStringList lines;
    // Empty when no line describes the drawing, which differs from an empty string, the answer for
    // a line such as "valve01,".
    std::optional<QString> expected;
};

class HintLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(HintLookup, FindsTheFirstDescribingLine)
{
    // The drawing is the same in all cases, so the lines are searched for the key VALVE01.
    EXPECT_EQ(findDescription(GetParam().lines, drawingKey("valve01.dwg")), GetParam().expected);
}

// A line needs two fields to describe anything, so "valve01" alone is passed over and the search
// goes on to "valve01,second". Commenting out works through the key: "//valve01" is simply another
// name. Full-width ｖ is not folded to v and so does not match.
INSTANTIATE_TEST_SUITE_P(
    Files, HintLookup,
    testing::Values(
        LookupCase{"quoted", {R"(valve01,"Gate valve, DN50")"}, "Gate valve, DN50"},
        LookupCase{"key_case_ignored", {R"(VaLvE01,x)"}, "x"},
        LookupCase{"whole_text", {"valve01,Gate valve DN50"}, "Gate valve DN50"},
        LookupCase{"blank_separated_line_of_old", {"valve01 Gate"}, std::nullopt},
        LookupCase{"no_comma_describes_nothing", {"valve01"}, std::nullopt},
        LookupCase{"empty_description", {"valve01,"}, ""},
        LookupCase{"first_match_wins", {"other,x", "valve01,one", "valve01,two"}, "one"},
        LookupCase{"one_field_line_skipped", {"valve01", "valve01,second"}, "second"},
        LookupCase{"commented_out", {"//valve01,old"}, std::nullopt},
        LookupCase{"non_ascii_not_folded", {u"ｖalve01,x"_qs}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct UpdateCase {
    const char* name;
    QStringList lines;
    QStringList drawings;
    QStringList expected;
};

class HintUpdate : public testing::TestWithParam<UpdateCase> {};

TEST_P(HintUpdate, CommentsOutGoneDrawingsAndAppendsNewOnes)
{
    QStringList lines = GetParam().lines;
    // The lines are edited in place, and the result says whether anything changed.
    const bool changed = updateHintLines(lines, GetParam().drawings);
    EXPECT_EQ(lines, GetParam().expected);
    EXPECT_EQ(changed, lines != GetParam().lines);
    // A second run changes nothing.
    QStringList again = lines;
    // Running twice must be stable: a line already starting with // does not get a second mark,
    // and a line just appended is recognised as naming its drawing.
    EXPECT_FALSE(updateHintLines(again, GetParam().drawings));
    EXPECT_EQ(again, lines);
}

// In the first case A is listed and stays, C is not and becomes "//C,old", and B has no line and
// is added at the end. If C returns, its old line stays commented out and a fresh "C,C.dwg" is
// appended. a.dwg and A.DWG share the key A, so only the first gets a line. In a,"b.dwg the quote
// is doubled inside the quoted fields, giving "A,""B" as the name.
INSTANTIATE_TEST_SUITE_P(
    Files, HintUpdate,
    testing::Values(
        UpdateCase{"a_c_b", {"A,first", "C,old"}, {"A.dwg", "B.dwg"}, {"A,first", "//C,old", "B,B.dwg"}},
        UpdateCase{"returning_drawing", {"A,first", "//C,old"}, {"A.dwg", "C.dwg"},
                   {"A,first", "//C,old", "C,C.dwg"}},
        UpdateCase{"case_of_keys_ignored", {"valve01,x"}, {"VALVE01.DWG"}, {"valve01,x"}},
        UpdateCase{"one_field_line_names_a_drawing", {"A"}, {"A.dwg"}, {"A"}},
        UpdateCase{"blank_lines_stay", {"", "A,x", "  "}, {"A.dwg"}, {"", "A,x", "  "}},
        UpdateCase{"one_field_line_of_gone_drawing", {"Z"}, {}, {"//Z"}},
        UpdateCase{"same_key_twice", {}, {"a.dwg", "A.DWG", "b.dwg"}, {"A,a.dwg", "B,b.dwg"}},
        UpdateCase{"blank_key_skipped", {}, {".dwg", "x.dwg"}, {"X,x.dwg"}},
        // Names with blanks, commas or quotes are written quoted so that they read
        // back as one field.
        UpdateCase{"blank_in_name", {}, {"gate valve.dwg"}, {R"("GATE VALVE","gate valve.dwg")"}},
        UpdateCase{"comma_and_quote_in_name", {}, {R"(a,"b.dwg)"}, {R"("A,""B","a,""b.dwg")"}},
        UpdateCase{"list_order_kept", {}, {"b.dwg", "a.dwg"}, {"B,b.dwg", "A,a.dwg"}},
        // A user's line whose name holds blanks names its drawing as it is.
        UpdateCase{"users_name_with_blanks", {u"フランジ JIS10K 50A,\"鋼製 50A\""_qs, u"仕切 弁,gate"_qs},
                   {u"フランジ JIS10K 50A.dwg"_qs, u"仕切 弁.DWG"_qs},
                   {u"フランジ JIS10K 50A,\"鋼製 50A\""_qs, u"仕切 弁,gate"_qs}},
        UpdateCase{"name_with_blanks_gone", {"a b,x"}, {"a.dwg"}, {"//a b,x", "A,a.dwg"}}),
    [](const auto& info) { return std::string(info.param.name); });

class HintFile : public testing::Test {
protected:
    // A missing file and an empty one both give an empty array, so tests that need the difference
    // ask QFile::exists.
    QByteArray bytes() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Stands in for the user: the callback counts each question and gives the prepared answer.
    // asked starts again at 0 on every run, so it speaks only of the latest one.
    HintFileOutcome run(const QStringList& drawings, bool answer = true)
    {
        asked = 0;
        return makeOrUpdateHintFile(path, drawings, [&] {
            ++asked;
            return answer;
        });
    }
    QTemporaryDir dir;
    // Initialised from dir, so dir has to stay declared above it: members are set up in the order
    // of their declaration.
    QString path = hintFilePath(dir.path());
    int asked = 0;
};

TEST_F(HintFile, NewFileOnlyAfterYes)
{
    EXPECT_EQ(run({"A.dwg", "b.dwg"}, false), HintFileOutcome::Declined);
    EXPECT_EQ(asked, 1);
    // Declining must leave nothing behind, not even an empty file.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(run({"A.dwg", "b.dwg"}, true), HintFileOutcome::Created);
    // The literal is split after the mark because A is a hex digit and would be read as part of
    // \xBF. A new file uses plain LF line breaks, and b.dwg gets the key B.
    EXPECT_EQ(bytes(), "\xEF\xBB\xBF" "A,A.dwg\nB,b.dwg\n");
}

// A file made new is UTF-8 with its mark, which reads the same in any code
// page; one that exists without a mark stays in the ANSI code page.
TEST_F(HintFile, NewFilesAreUtf8WithAMarkExistingOnesKeepTheCodePage)
{
    ASSERT_EQ(platform::ansiCodePage(), 932);
    const QStringList drawings{u"仕切弁.dwg"_qs, u"玉形弁.dwg"_qs};
    EXPECT_EQ(run(drawings), HintFileOutcome::Created);
    EXPECT_EQ(bytes(), "\xEF\xBB\xBF" + u"仕切弁,仕切弁.dwg\n玉形弁,玉形弁.dwg\n"_qs.toUtf8());
    platform::TextContent content;
    ASSERT_TRUE(platform::readTextFile(path, content));
    EXPECT_EQ(content.encoding, platform::TextEncoding::Utf8Bom);
    EXPECT_EQ(findDescription(content.lines, drawingKey(u"玉形弁.dwg"_qs)), u"玉形弁.dwg"_qs);

    // Replaces the file just made with one in CP932 without a mark and with CR LF. The line the
    // update adds must follow both, and the user's own description must stay.
    const QString before = u"仕切弁,\"ゲート弁 DN50\"\r\n"_qs;
    ASSERT_TRUE(dwgfixture::writeFile(path, platform::encodeText(before, "CP932")));
    EXPECT_EQ(run(drawings), HintFileOutcome::Updated);
    EXPECT_EQ(bytes(), platform::encodeText(before + u"玉形弁,玉形弁.dwg\r\n"_qs, "CP932"));
}

// With nothing to list the user is not even asked, although the prepared answer would be yes.
TEST_F(HintFile, NoFileAndNoDrawingsDoesNothing)
{
    EXPECT_EQ(run({}), HintFileOutcome::NoDrawings);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(HintFile, ExistingFileKeepsItsEncodingAndLineBreaks)
{
    // UTF-16 LE with its mark and CR LF line breaks.
    const QString text = u"A,\"仕切弁, DN50\"\r\nC,old\r\n"_qs;
    QByteArray utf16("\xFF\xFE");
    // The length is in bytes, two for each UTF-16 unit, because the text holds zero bytes. The
    // units are copied in the machine's own order, which matches the FF FE mark on a little-endian
    // machine.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(dwgfixture::writeFile(path, utf16));
    EXPECT_EQ(run({"A.dwg", "B.dwg"}), HintFileOutcome::Updated);
    // The question is only for making a file; an existing one is updated without asking.
    EXPECT_EQ(asked, 0);
    const QString expected = u"A,\"仕切弁, DN50\"\r\n//C,old\r\nB,B.dwg\r\n"_qs;
    QByteArray want("\xFF\xFE");
    want.append(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2);
    EXPECT_EQ(bytes(), want);
    const QByteArray first = bytes();
    // The outcome is Updated again although nothing is left to change, so it does not tell whether
    // the contents differ. The byte comparison does.
    EXPECT_EQ(run({"A.dwg", "B.dwg"}), HintFileOutcome::Updated);
    EXPECT_EQ(bytes(), first);
}

struct FileLineCase {
    const char* name;
    QString line;
    QString drawing;
    QString description;
};

// A user's line, in a file of each encoding a Japanese user has: read with
// its whole description, and left exactly as it is by the update.
TEST_F(HintFile, UsersLinesReadWholeAndSurviveTheUpdate)
{
    ASSERT_EQ(platform::ansiCodePage(), 932);
    const FileLineCase cases[] = {
        {"part numbers after blanks", u"KV-1234,ボール弁 10K 25A 品番KV-1234 6204ZZ GV-5678"_qs,
         "KV-1234.dwg", u"ボール弁 10K 25A 品番KV-1234 6204ZZ GV-5678"_qs},
        {"name with blanks, quoted description", u"フランジ JIS10K 50A,\"鋼製 ＳＳ４００, 50A\""_qs,
         u"フランジ JIS10K 50A.dwg"_qs, u"鋼製 ＳＳ４００, 50A"_qs},
        {"full-width blanks", u"仕切\u3000弁,全角\u3000空白 と 半角"_qs, u"仕切\u3000弁.DWG"_qs,
         u"全角\u3000空白 と 半角"_qs},
        {"written by the program", R"("GATE VALVE","gate valve.dwg")", "gate valve.dwg", "gate valve.dwg"},
        {"quoted with a comma", R"(valve01,"Gate valve, DN50")", "VALVE01.DWG", "Gate valve, DN50"},
        {"blanks around the fields", u" 玉形弁 ,  玉形弁 10K\t"_qs, u"玉形弁.dwg"_qs, u"玉形弁 10K"_qs},
    };
    struct Encoding {
        const char* name;
        // Takes the text and gives the file's bytes, mark included, so the same cases can run
        // through each encoding.
        std::function<QByteArray(const QString&)> encode;
    };
    const Encoding encodings[] = {
        {"CP932", [](const QString& text) { return platform::encodeText(text, "CP932"); }},
        {"UTF-8 with a mark", [](const QString& text) { return "\xEF\xBB\xBF" + text.toUtf8(); }},
    };
    for (const Encoding& encoding : encodings) {
        for (const FileLineCase& c : cases) {
            SCOPED_TRACE(std::string(encoding.name) + ": " + c.name);
            // The leading comment line has a single field. It must neither be taken for a
            // description nor be given a second // by the update.
            const QByteArray written = encoding.encode(u"// 説明\r\n"_qs + c.line + u"\r\n"_qs);
            ASSERT_TRUE(dwgfixture::writeFile(path, written));
            platform::TextContent content;
            ASSERT_TRUE(platform::readTextFile(path, content));
            EXPECT_EQ(findDescription(content.lines, drawingKey(c.drawing)), c.description);
            // The only drawing listed is the one the line names, so there is nothing to comment
            // out or append, and the bytes must come back unchanged, blanks and quotes included.
            EXPECT_EQ(run({c.drawing}), HintFileOutcome::Updated);
            EXPECT_EQ(bytes(), written);
        }
    }
}

TEST_F(HintFile, UnreadableAndUnwritableFilesAreReported)
{
    // A folder in the file's place exists but cannot be opened for reading. Its name has to match
    // the one hintFilePath gives, or the run would create a file instead.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("KestrelHint.txt")));
    EXPECT_EQ(run({"A.dwg"}), HintFileOutcome::ReadFailed);
    // Here the parent folder does not exist. The file counts as new, the answer is yes, and the
    // failure comes only when it is written.
    path = hintFilePath(dir.filePath(QStringLiteral("gone")));
    EXPECT_EQ(run({"A.dwg"}), HintFileOutcome::WriteFailed);
}

TEST(HintStamp, FourDigitYearAndTwentyFourHourClock)
{
    const QDateTime t(QDate(2024, 3, 7), QTime(21, 5, 9));
    // Single digits are padded, so 3 becomes 03 and 9 becomes 09, and the blank after the bracket
    // is part of the stamp.
    EXPECT_EQ(statusTimeStamp(t), "[2024/03/07 21:05:09] ");
}

} // namespace
