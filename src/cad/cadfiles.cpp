#include "cadfiles.h"

#include "cad/commandtext.h"
#include "cad/nanocad.h"
#include "platform/textfile.h"

#include <QFileInfo>

namespace cad {

namespace {

// The command that takes the file's path at its prompt, by extension.
QString loadCommandOf(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("LSP"))
        return QStringLiteral("LSP\rL\r");
    if (ext == QLatin1String("VBS"))
        return QStringLiteral("-VBS\r");
    return {};
}

} // namespace

std::optional<QString> loadCommandText(const QString& fileName)
{
    const QString command = loadCommandOf(fileName);
    if (command.isEmpty() || !isPromptSafe(fileName))
        return std::nullopt;
    return command + fileName + QLatin1Char('\r');
}

bool loadRefusesPath(const QString& fileName)
{
    return !loadCommandOf(fileName).isEmpty() && !isPromptSafe(fileName);
}

bool LoadCadFile(const CadApplication& App, const QString& FileName)
{
    if (QFileInfo(FileName).suffix().toUpper() == QLatin1String("SCR")) {
        const bool sent = RunScriptFile(App, FileName);
        sleepMs(500);
        return sent;
    }
    const auto command = loadCommandText(FileName);
    if (!command || !QFileInfo::exists(FileName))
        return false;
    const bool sent = App.RunCommand(*command);
    sleepMs(200);
    return sent;
}

bool RunScriptFile(const CadApplication& App, const QString& FileName)
{
    const CadWindow window = findWindowByTitle(nanoCadTitle());
    const auto info = windowInfo(window);
    if (!info || !info->enabled)
        return false;
    if (info->minimised)
        restoreWindow(window);
    activateWindow(window);

    platform::TextContent content;
    if (!QFileInfo::exists(FileName) || !platform::readTextFile(FileName, content))
        return false;
    for (const QString& line : std::as_const(content.lines)) {
        const auto command = scriptLineCommand(line);
        if (command && !App.RunCommand(*command))
            return false;
    }
    return true;
}

} // namespace cad
