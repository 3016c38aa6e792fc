// The protocol's interface descriptions as the program reads them, and the
// check that every call of the program goes through.
#include "cad/cadprotocol.h"
#include "cad/protocolcontract.h"

#include <QDBusObjectPath>
#include <gtest/gtest.h>

namespace {

// Checks three things: the parser that turns interface XML into a map of interfaces, methods and
// signatures, the built-in set of such maps, and the two rules built around them, for calls and
// for bus names. A signature is a pair of strings, the input types joined in order and then the
// output types. The two rules are tested by tables: a row of CallCase or NameCase becomes one
// test, which reads its row through GetParam() and compares the verdict with the row's bool.
TEST(ProtocolContract, ReadsArgumentsByDirection)
{
    // An argument without a direction counts as input, so "u" and "s" join to "us" and "b" alone
    // forms the output. The annotation leaves no trace in the signature.
    const auto parsed = cad::parseInterfaces(QStringLiteral(R"(
        <node><interface name="a.B1">
          <method name="M"><arg type="u"/><arg type="s" direction="in"/><arg type="b" direction="out"/>
            <annotation name="x" value="y"/></method>
          <method name="Void"/>
        </interface><interface name="a.C1"/></node>)"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->value("a.B1").value("M"), (cad::MethodSignature{"us", "b"}));
    // value() gives an empty signature for a missing key too, so contains() has to prove that Void
    // was recorded before the comparison below means anything.
    EXPECT_TRUE(parsed->value("a.B1").contains("Void"));
    EXPECT_EQ(parsed->value("a.B1").value("Void"), cad::MethodSignature{});
    EXPECT_TRUE(parsed->contains("a.C1"));
    // The interface element is not closed here, so the XML is malformed and the result is empty
    // instead of a partly filled map.
    EXPECT_FALSE(cad::parseInterfaces("<node><interface name=\"x\"></node>").has_value());
}

TEST(ProtocolContract, BuiltInDescriptionsHoldEveryInterface)
{
    namespace p = cad::protocol;
    const cad::InterfaceMethods& contract = cad::protocolContract();
    // value() gives an empty map for an unknown interface, so one test catches both a missing
    // description and one without methods.
    for (const QString& interface : {p::hostInterface(), p::insertInterface(), p::applicationInterface(),
                                     p::documentInterface(), p::modelSpaceInterface(), p::stateInterface()})
        EXPECT_FALSE(contract.value(interface).isEmpty()) << interface.toStdString();
    // With the names above found, the size shows that the contract holds no further interface;
    // adding one means extending the list as well.
    EXPECT_EQ(contract.size(), 6);
}

// One outgoing call and its verdict. The name becomes the test's name, so it must be unique and
// made of letters, digits and underscores.
struct CallCase {
    const char* name;
    QString interface;
    QString method;
    // The type inside a QVariant counts, not just its value: WindowInfo passes with quint32(1) and
    // fails with qint32(1).
    QVariantList args;
    QString reply;
    bool allowed;
};

class ContractCheck : public testing::TestWithParam<CallCase> {};

TEST_P(ContractCheck, LetsOnlyDescribedCallsOut)
{
    const CallCase& c = GetParam();
    EXPECT_EQ(cad::contractAllows(c.interface, c.method, c.args, c.reply), c.allowed);
}

const QString kHost = QStringLiteral("org.tessaline.CadHost1");
const QString kInsert = QStringLiteral("org.tessaline.CadHost.Insert1");
const QString kModelSpace = QStringLiteral("org.tessaline.CadModelSpace1");

INSTANTIATE_TEST_SUITE_P(
    Calls, ContractCheck,
    testing::Values(
        CallCase{"window_info", kHost, "WindowInfo", {quint32(1)}, "a{sv}", true},
        CallCase{"window_number_signed", kHost, "WindowInfo", {qint32(1)}, "a{sv}", false},
        CallCase{"wrong_reply", kHost, "WindowInfo", {quint32(1)}, "a{ss}", false},
        CallCase{"char_unit", kHost, "Char", {quint32(1), QVariant::fromValue(ushort(27))}, "b", true},
        CallCase{"char_as_int", kHost, "Char", {quint32(1), 27}, "b", false},
        CallCase{"missing_argument", kHost, "CopyData", {quint32(1), QStringLiteral("x")}, "b", false},
        CallCase{"insert_block", kModelSpace, "InsertBlock",
                 {QVariant::fromValue(QList<double>{0, 0, 0}), QStringLiteral("a.dwg"), 1.0, 1.0, 1.0, 0.0}, "o",
                 true},
        CallCase{"insert_drawing_bytes", kInsert, "InsertDrawing", {QByteArray("/a.dwg")}, "ss", true},
        CallCase{"insert_drawing_string", kInsert, "InsertDrawing", {QStringLiteral("/a.dwg")}, "ss", false},
        CallCase{"void_method", "org.tessaline.CadDocument1", "SendCommand", {QStringLiteral("x\r")}, "", true},
        CallCase{"unknown_method", kHost, "Paste", {}, "b", false},
        CallCase{"unknown_interface", "org.tessaline.CadHost2", "TopLevelWindows", {}, "au", false},
        CallCase{"bus_daemon_is_not_ours", "org.freedesktop.DBus", "ListNames", {}, "as", true}),
    [](const testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    QString busName;
    bool host;
};

class HostName : public testing::TestWithParam<NameCase> {};

TEST_P(HostName, OneElementOfLettersDigitsUnderscores)
{
    EXPECT_EQ(cad::protocol::isHostName(GetParam().busName), GetParam().host);
}

// After the prefix comes one element that may not start with a digit. The too_long row has 22 +
// 240 = 262 characters, over the 255 that D-Bus allows for a name.
INSTANTIATE_TEST_SUITE_P(
    Names, HostName,
    testing::Values(NameCase{"cadsim", "org.tessaline.CadHost.cadsim_nanocad_p4711", true},
                    NameCase{"librecad", "org.tessaline.CadHost.librecad_1234", true},
                    NameCase{"underscore_first", "org.tessaline.CadHost._x", true},
                    NameCase{"digit_first", "org.tessaline.CadHost.4711", false},
                    NameCase{"empty_element", "org.tessaline.CadHost.", false},
                    NameCase{"two_elements", "org.tessaline.CadHost.a.b", false},
                    NameCase{"hyphen", "org.tessaline.CadHost.lib-re", false},
                    NameCase{"non_ascii_letter", QStringLiteral("org.tessaline.CadHost.図面"), false},
                    NameCase{"other_prefix", "org.tessaline.CadHostX.a", false},
                    NameCase{"too_long", "org.tessaline.CadHost." + QString(240, u'a'), false}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

} // namespace
