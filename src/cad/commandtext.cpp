/*
 * Builds the command texts typed into a CAD and refuses or escapes what would break them. Text for
 * a prompt has no way to escape a character, so isPromptSafe rejects it, while text inside a LISP
 * string is escaped by lispStringBody.
 */
#include "commandtext.h"

#include "cad/cadprotocol.h"

namespace cad {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

bool isPromptSafe(const QString& text)
{
    if (!text.isValidUtf16())
        return false;
    // A quote would close the quoted path early, and a line break would end the prompt's answer.
    for (const QChar c : text)
        if (c == u'"' || isControl(c.unicode()))
            return false;
    return true;
}

QString lispStringBody(const QString& text)
{
    QString body;
    body.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'"')
            body += QLatin1Char('\\') + c;
        else if (u < 0x20 || u == 0x7F)
            body += QStringLiteral("\\%1").arg(u, 3, 8, QLatin1Char('0'));
        else
            body += c;
    }
    return body;
}

std::optional<QString> insertCommandText(const QString& path)
{
    if (!isPromptSafe(path))
        return std::nullopt;
    return QStringLiteral("ATTREQ 0\r-INSERT\r\"") + path + QStringLiteral("\"\rS 1 R 0");
}

QString lispInsertCall(const QString& function, const QString& path)
{
    return QStringLiteral("(") + function + QStringLiteral(" \"") + lispStringBody(path)
        + QStringLiteral("\" T T)");
}

std::optional<QString> insertItemCommand(int itemNumber, const QString& function, const QString& path)
{
    // Items below 3 type the path at a prompt; the others pass it in a LISP string, where quotes
    // and control characters can be escaped, so only invalid UTF-16 is refused.
    if (itemNumber < 3)
        return insertCommandText(path);
    if (!path.isValidUtf16())
        return std::nullopt;
    return lispInsertCall(function, path);
}

std::optional<QString> scriptLineCommand(const QString& line)
{
    if (line.startsWith(u';'))
        return std::nullopt;
    QString text = line;
    // "^CLINE" becomes the escape character, "LINE" and a return.
    text.replace(QLatin1String("^C"), QStringLiteral("\x1b"));
    text.replace(QLatin1String("^c"), QStringLiteral("\x1b"));
    return text + QLatin1Char('\r');
}

QString unsafePathMessage(const QString& path)
{
    return path
        + QStringLiteral("\nこのパスには CAD のコマンドに渡せない文字（\"、改行、制御文字）が含まれています．");
}

QString commandTooLongMessage()
{
    return QStringLiteral("コマンドが長すぎます（%1 文字まで）．").arg(protocol::kCopyDataMaxUnits);
}

} // namespace cad
