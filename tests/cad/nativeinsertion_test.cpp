// The native insertion's answers as the status line tells them, and how a
// host's introspection shows that it offers the native insertion.
#include "cad/cadprotocol.h"
#include "cad/nativeinsertion.h"

#include <gtest/gtest.h>

namespace {

using Kind = cad::NativeInsertOutcome::Kind;

// One answer as the host sends it, outcome and reason, with the line expected for it. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct AnswerCase {
    const char* name;
    QString outcome;
    QString reason;
    QString status;
};

class HostAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(HostAnswer, ShownAsOneStatusLine)
{
    const AnswerCase& c = GetParam();
    // Both steps are tested together: the host's two strings are first read into an outcome, then
    // that outcome is put into words.
    EXPECT_EQ(cad::nativeOutcomeText(cad::nativeOutcomeOf(c.outcome, c.reason)), c.status);
}

// An outcome other than the three known words, matched with their case, counts as an unreadable
// answer. In the control_characters row the ends are trimmed and each control character becomes
// one space, so \r\n gives two spaces between "bad" and "file", and the tab with the escape gives
// two before "[2J".
INSTANTIATE_TEST_SUITE_P(
    Answers, HostAnswer,
    testing::Values(
        AnswerCase{"placed", "placed", "", QStringLiteral("挿入しました．")},
        AnswerCase{"placed_reason_ignored", "placed", "whatever", QStringLiteral("挿入しました．")},
        AnswerCase{"cancelled", "cancelled", "", QStringLiteral("挿入を取り消しました．")},
        AnswerCase{"failed", "failed", QStringLiteral("図面を読めません"),
                   QStringLiteral("挿入できません：図面を読めません")},
        AnswerCase{"failed_no_reason", "failed", "", QStringLiteral("挿入できません：理由は不明です")},
        AnswerCase{"busy", "failed", "busy",
                   QStringLiteral("挿入できません：CAD は前の挿入の配置を待っています")},
        AnswerCase{"control_characters", "failed", QStringLiteral("  bad\r\nfile\t\x1b[2J "),
                   QStringLiteral("挿入できません：bad  file  [2J")},
        AnswerCase{"unknown_outcome", "done", "", QStringLiteral("挿入できません：CAD の応答が読めません")},
        AnswerCase{"outcome_case_matters", "Placed", "",
                   QStringLiteral("挿入できません：CAD の応答が読めません")}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(HostAnswerReason, LongReasonIsCutWithoutSplittingACharacter)
{
    // This character takes two UTF-16 units, a surrogate pair. After kMaxReasonLength - 1 letters
    // its first unit is the last that fits and its second is one too many.
    const QString emoji = QStringLiteral("\U0001F600");
    const QString reason = QString(cad::kMaxReasonLength - 1, u'x') + emoji + QStringLiteral("tail");
    const cad::NativeInsertOutcome outcome = cad::nativeOutcomeOf("failed", reason);
    EXPECT_EQ(outcome.kind, Kind::Failed);
    // The whole pair is dropped, so the result is one unit shorter than the limit. A plain cut at
    // the limit would leave half a pair, which isValidUtf16() below would reject.
    EXPECT_EQ(outcome.reason, QString(cad::kMaxReasonLength - 1, u'x'));
    EXPECT_TRUE(outcome.reason.isValidUtf16());
}

// The introspection XML of a host and whether it counts as offering the insertion. The name
// follows the same rules as in AnswerCase.
struct IntrospectionCase {
    const char* name;
    QString xml;
    bool offers;
};

class Introspection : public testing::TestWithParam<IntrospectionCase> {};

TEST_P(Introspection, FindsInsertDrawingOfInsert1)
{
    const IntrospectionCase& c = GetParam();
    // Interface and method are asked for together, since either name alone proves nothing: the
    // rows below hold the method under a foreign interface and the interface without its method.
    EXPECT_EQ(cad::introspectionOffers(c.xml, cad::protocol::insertInterface(), cad::protocol::insertMethod()),
              c.offers);
}

// Text that is not XML, or no text, must give a plain false, so a host that describes itself badly
// is treated as one without the insertion.
INSTANTIATE_TEST_SUITE_P(
    Hosts, Introspection,
    testing::Values(
        IntrospectionCase{"offers",
                          R"(<node><interface name="org.tessaline.CadHost1"><method name="Activate"/></interface>
                             <interface name="org.tessaline.CadHost.Insert1"><method name="InsertDrawing">
                             <arg type="ay" direction="in"/></method></interface></node>)",
                          true},
        IntrospectionCase{"windows_only",
                          R"(<node><interface name="org.tessaline.CadHost1"><method name="Activate"/></interface></node>)",
                          false},
        // The method name under another interface does not count.
        IntrospectionCase{"method_of_another_interface",
                          R"(<node><interface name="org.tessaline.CadHost1"><method name="InsertDrawing"/></interface>
                             <interface name="org.tessaline.CadHost.Insert1"/></node>)",
                          false},
        IntrospectionCase{"a_later_version_only",
                          R"(<node><interface name="org.tessaline.CadHost.Insert2"><method name="InsertDrawing"/></interface></node>)",
                          false},
        IntrospectionCase{"not_xml", "garbage <<", false},
        IntrospectionCase{"empty", "", false}),
    [](const testing::TestParamInfo<IntrospectionCase>& info) { return std::string(info.param.name); });

} // namespace
