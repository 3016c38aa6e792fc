/*
 * Loads add-on and script files by typing commands into the automation CAD. LISP and VBScript
 * files become one command text with the path as the answer to its prompt, while scripts are read
 * whole and sent line by line once the CAD's window is in front. The callbacks hold the job by
 * reference, which works because the job owns them and they are dropped with it; the other values
 * they need are captured by copy.
 */
#include "cadfiles.h"

#include "cad/automationcad.h"
#include "cad/commandtext.h"
#include "platform/textfile.h"

#include <QFileInfo>
#include <memory>

namespace cad {

namespace {

// Waits after a load, in milliseconds.
constexpr int kLoadSettleMs = 200;
constexpr int kScriptSettleMs = 500;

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

void sendScriptLines(CadJob& job, const CadApplication& App, const QString& FileName, Then<bool> then)
{
    platform::TextContent content;
    if (!isLoadableFile(FileName) || !platform::readTextFile(FileName, content))
        return then(false);
    const QStringList lines = content.lines;
    // Shared by the steps and the final callback, which run after this function has returned. It
    // stays true when there is nothing to send, as for an empty file or one with only skipped
    // lines.
    auto allSent = std::make_shared<bool>(true);
    inTurn(
        int(lines.size()),
        [&job, App, lines, allSent](int i, Then<bool> proceed) {
            const auto command = scriptLineCommand(lines.at(i));
            if (!command)
                return proceed(true);
            // The sequence stops at the first failed send, so the last value stored is the result
            // for the whole script.
            App.RunCommand(job, *command, [allSent, proceed](bool sent) {
                *allSent = sent;
                proceed(sent);
            });
        },
        [allSent, then] { then(*allSent); });
}

} // namespace

bool isLoadableFile(const QString& path) { return QFileInfo(path).isFile(); }

std::optional<QString> loadCommandText(const QString& fileName)
{
    const QString command = loadCommandOf(fileName);
    if (command.isEmpty() || !isPromptSafe(fileName))
        return std::nullopt;
    // The closing return ends the path prompt: "/a/b.lsp" gives "LSP\rL\r/a/b.lsp\r".
    return command + fileName + QLatin1Char('\r');
}

bool loadRefusesPath(const QString& fileName)
{
    return !loadCommandOf(fileName).isEmpty() && !isPromptSafe(fileName);
}

void LoadCadFile(CadJob& job, const CadApplication& App, const QString& FileName, Then<bool> then)
{
    if (QFileInfo(FileName).suffix().toUpper() == QLatin1String("SCR")) {
        // The wait follows a failed script too; the result is carried through it unchanged.
        RunScriptFile(job, App, FileName, [&job, then](bool sent) {
            job.after(kScriptSettleMs, [then, sent] { then(sent); });
        });
        return;
    }
    const auto command = loadCommandText(FileName);
    // Both checks come before the first send, so a refused file leaves no half-typed command at
    // the CAD's prompt.
    if (!command || !isLoadableFile(FileName))
        return then(false);
    App.RunCommand(job, *command, [&job, then](bool sent) {
        job.after(kLoadSettleMs, [then, sent] { then(sent); });
    });
}

void RunScriptFile(CadJob& job, const CadApplication& App, const QString& FileName, Then<bool> then)
{
    findWindowByTitle(job, nanoCadTitle(), [&job, App, FileName, then](const CadWindow& window) {
        windowInfo(job, window, [&job, App, FileName, window, then](const std::optional<CadWindowInfo>& info) {
            if (!info || !info->enabled)
                return then(false);
            const auto activateAndSend = [&job, App, FileName, window, then] {
                // The lines are sent whatever activation answers; only the window's description,
                // checked above, can stop the script here.
                activateWindow(job, window, [&job, App, FileName, then](bool) {
                    sendScriptLines(job, App, FileName, then);
                });
            };
            if (info->minimised)
                restoreWindow(job, window, [activateAndSend](bool) { activateAndSend(); });
            else
                activateAndSend();
        });
    });
}

} // namespace cad
