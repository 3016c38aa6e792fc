#pragma once
// The command texts typed into a CAD, and the rules that keep a file path
// from changing what a command does.
//
// A path reaches the CAD in two ways. Between double quotes at a prompt
// ("-INSERT", "LSP", "-VBS") the CAD takes every character as typed, so a
// double quote, a line break or another control character would end the
// input early or cancel the command: such a path is refused. Inside a LISP
// string the CAD reads escape sequences, so the path is escaped there and
// the CAD reads back exactly the path: "\" and "\"" become "\\" and "\\\"",
// control characters "\ooo" (three octal digits).
#include <QString>
#include <optional>

namespace cad {

// True when text can be typed at a CAD prompt between double quotes: no
// double quote, no control character (C0, DEL, C1), no line or paragraph
// separator, valid UTF-16.
bool isPromptSafe(const QString& text);

// The text as the body of a LISP string literal (without the quotes).
QString lispStringBody(const QString& text);

// The "-INSERT" command for path (scale 1, rotation 0; the CAD then asks for
// the insertion point); empty when the path is not prompt-safe.
std::optional<QString> insertCommandText(const QString& path);

// The LISP call "(function "path" T T)" with the path escaped.
QString lispInsertCall(const QString& function, const QString& path);

// The command of the insertion item number itemNumber (below 3: -INSERT; 3
// and above: the LISP call of function); empty when the path is refused.
std::optional<QString> insertItemCommand(int itemNumber, const QString& function, const QString& path);

// A script line as it is sent: "^C" and "^c" become Escape, a carriage
// return ends it; empty for a comment line (its first character ";").
std::optional<QString> scriptLineCommand(const QString& line);

// The text refusing a path that cannot go into a command.
QString unsafePathMessage(const QString& path);

// The text refusing a command that does not fit a copy-data packet.
QString commandTooLongMessage();

} // namespace cad
