// Command texts and window identification of the CAD senders.
#include "cad/autocadsender.h"
#include "cad/bricsijcadsender.h"
#include "cad/cadfiles.h"
#include "cad/commandtext.h"

#include <gtest/gtest.h>

namespace {

// Checks the functions that turn paths, script lines and file names into command text, and those
// that recognise a CAD window by title and class. No host or event loop is involved: each test
// passes values in and compares the result. One path table feeds both ways of sending a path,
// since a prompt can only refuse a dangerous character while a LISP string can escape it. An empty
// optional means that nothing is to be sent.
struct PathCase {
    const char* name;
    QString path;
    bool promptSafe;
    QString lispBody;  // the path as the body of a LISP string
};

class PathInCommands : public testing::TestWithParam<PathCase> {};

TEST_P(PathInCommands, RefusedAtPromptsEscapedInLisp)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(cad::isPromptSafe(c.path), c.promptSafe);
    EXPECT_EQ(cad::lispStringBody(c.path), c.lispBody);
    // Item 2 is the -INSERT command; items 3 and 4 are the LISP calls, which take their function
    // name from the second argument.
    const auto insert = cad::insertItemCommand(2, "fn", c.path);
    EXPECT_EQ(insert.has_value(), c.promptSafe);
    if (insert) {
        EXPECT_EQ(*insert, "ATTREQ 0\r-INSERT\r\"" + c.path + "\"\rS 1 R 0");
    }
    // Text that is not valid UTF-16 cannot travel at all.
    if (c.path.isValidUtf16()) {
        EXPECT_EQ(cad::insertItemCommand(4, "fn", c.path), "(fn \"" + c.lispBody + "\" T T)");
    } else {
        // lispStringBody passes the lone surrogate through unchanged, so the refusal has to come
        // from insertItemCommand.
        EXPECT_EQ(cad::insertItemCommand(4, "fn", c.path), std::nullopt);
    }
}

// Control characters below 0x80 become three octal digits: 0x1b is 27, so \033, and 0x7f is 127,
// so \177. U+0085 stays as it is in LISP but is refused at a prompt. The case names become test
// names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathInCommands,
    testing::Values(
        PathCase{"plain", "/lib/a.dwg", true, "/lib/a.dwg"},
        PathCase{"blanks_and_brackets", "/lib/x (1) y.dwg", true, "/lib/x (1) y.dwg"},
        PathCase{"windows_path", "C:\\lib\\a.dwg", true, "C:\\\\lib\\\\a.dwg"},
        PathCase{"quote", "/lib/a\"b.dwg", false, "/lib/a\\\"b.dwg"},
        PathCase{"line_feed", "/lib/a\nb.dwg", false, "/lib/a\\012b.dwg"},
        PathCase{"carriage_return", "/lib/a\rb.dwg", false, "/lib/a\\015b.dwg"},
        PathCase{"cancel_and_escape", QStringLiteral("/a\x03\x1b.dwg"), false, "/a\\003\\033.dwg"},
        PathCase{"delete", QStringLiteral("/a\x7f.dwg"), false, "/a\\177.dwg"},
        PathCase{"next_line_c1", QStringLiteral("/a\u0085.dwg"), false, QStringLiteral("/a\u0085.dwg")},
        PathCase{"japanese", QStringLiteral("/図面/仕切弁.dwg"), true, QStringLiteral("/図面/仕切弁.dwg")},
        PathCase{"lone_surrogate", QString(QChar(0xD800)) + ".dwg", false, QString(QChar(0xD800)) + ".dwg"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LispInsertCall, FunctionAndArguments)
{
    // An empty function name is not refused; the blank after it remains.
    EXPECT_EQ(cad::lispInsertCall("", "/a.dwg"), "( \"/a.dwg\" T T)");
    EXPECT_EQ(cad::insertItemCommand(3, "olv_dxfin_exp", "C:\\lib\\a.dwg"),
              "(olv_dxfin_exp \"C:\\\\lib\\\\a.dwg\" T T)");
}

TEST(ScriptLine, CommentsCancelsAndReturns)
{
    // nullopt is a comment, for which nothing is sent, while an empty line still sends a return. A
    // semicolon counts only in the first column. In "^^C" the first caret is not followed by C and
    // stays; the second forms ^C and becomes Escape.
    struct Case { QString line; std::optional<QString> sent; } cases[] = {
        {"^C^CLINE", QStringLiteral("\x1b\x1bLINE\r")},
        {"^c^CLINE", QStringLiteral("\x1b\x1bLINE\r")},
        {"; comment", std::nullopt},
        {";", std::nullopt},
        {" ;not a comment", " ;not a comment\r"},
        {"", "\r"},
        {"^^C", QStringLiteral("^\x1b\r")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cad::scriptLineCommand(c.line), c.sent) << c.line.toStdString();
}

TEST(LoadCommand, ByExtensionInAnyCase)
{
    EXPECT_EQ(cad::loadCommandText("/x/a.lsp"), "LSP\rL\r/x/a.lsp\r");
    EXPECT_EQ(cad::loadCommandText("/x/a.LSP"), "LSP\rL\r/x/a.LSP\r");
    EXPECT_EQ(cad::loadCommandText("/x/a.Vbs"), "-VBS\r/x/a.Vbs\r");
    // nullopt covers script files, unknown types and refused paths alike; loadRefusesPath tells
    // the last of these apart.
    EXPECT_EQ(cad::loadCommandText("/x/a.scr"), std::nullopt);
    EXPECT_EQ(cad::loadCommandText("/x/a.txt"), std::nullopt);
    EXPECT_EQ(cad::loadCommandText("/x/a\"b.lsp"), std::nullopt);
    EXPECT_TRUE(cad::loadRefusesPath("/x/a\nb.vbs"));
    EXPECT_FALSE(cad::loadRefusesPath("/x/a\nb.scr"));  // only its lines are sent
    EXPECT_FALSE(cad::loadRefusesPath("/x/a.lsp"));
}

TEST(WindowIdentification, AutoCadFamily)
{
    // A class that matches, so that rows using it can fail on their title alone.
    const QString mfc = "Afx:00400000:8:00010003:00000000:00000000";
    struct Case { QString title, cls; bool match; } cases[] = {
        {"AutoCAD 2024 - [a.dwg]", mfc, true},
        {"Autodesk AutoCAD LT 2024", mfc, true},
        {"DWG TrueView 2024", mfc, true},
        {"AutoCAD 2024", "AfxMDIFrame140u", true},
        {"AutoCAD", mfc, false},                     // no blank after the name
        {"autocad 2024", mfc, false},                // case-sensitive
        {"AutoCAD 2024", "Afx:00400000:0:0", false}, // not a frame class
        {"AutoCAD 2024", "Qt5QWindowIcon", false},
        {"", mfc, false},
    };
    for (const Case& c : cases) {
        cad::CadWindowInfo info;
        info.title = c.title;
        info.className = c.cls;
        EXPECT_EQ(cad::isAcadWindow(info), c.match) << c.title.toStdString() << " / " << c.cls.toStdString();
    }
}

TEST(WindowIdentification, Ijcad)
{
    cad::CadWindowInfo info;
    info.title = "IJCAD 2023 - [a.dwg]";
    info.className = "Afx:1234";
    EXPECT_TRUE(cad::isIjcadWindow(info));
    // The class is unchanged, so the title decides: beginning with "IJCAD " is not enough.
    info.title = "IJCAD 8";
    EXPECT_FALSE(cad::isIjcadWindow(info));
    info.title = QStringLiteral("コマンド ライン");
    EXPECT_TRUE(cad::isIjcadCommandPane(info));
    // The title is still that of the command pane; now the class alone rules the window out.
    info.className = "Edit";
    EXPECT_FALSE(cad::isIjcadCommandPane(info));
}

} // namespace
