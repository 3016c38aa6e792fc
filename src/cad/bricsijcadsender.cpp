/*
 * Finds the BricsCAD and IJCAD windows and delivers command text to them, restoring and activating
 * the window before any text is sent. BricsCAD gets a copy-data packet; for IJCAD the window title
 * decides between the same packet and typing into the edit control of the command line. The IJCAD
 * window and pane found last are kept in variables shared by all jobs, and a search that finds
 * nothing falls back on them.
 */
#include "bricsijcadsender.h"

#include "cad/cadprotocol.h"

#include <memory>

namespace cad {

namespace {

// May name a window that has closed since, so SendIjcadCommand asks for its information before
// using it.
CadWindow lastIjcadWindow;
CadWindow lastIjcadPane;

// The edit control of IJCAD's command line: in the pane, the first child's
// next sibling's first child.
void ijcadCommandEdit(CadJob& job, const CadWindow& main, Then<CadWindow> then)
{
    // A missing link anywhere in the chain comes out as a null window, which the isWindow check in
    // SendIjcadCommand turns into false.
    findDescendantWindow(job, main, isIjcadCommandPane, [&job, then](const CadWindow& pane) {
        if (!pane.isNull())
            lastIjcadPane = pane;
        firstChildOf(job, lastIjcadPane, [&job, then](const CadWindow& first) {
            nextSiblingOf(job, first, [&job, then](const CadWindow& next) { firstChildOf(job, next, then); });
        });
    });
}

// Sends the next unit only after the previous one was answered, which keeps the text in order. A
// character outside the basic plane goes as two units: U+1F600 is sent as D83D and then DE00.
void typeUnits(CadJob& job, const CadWindow& edit, const QString& text, std::function<void()> then)
{
    inTurn(
        int(text.size()),
        [&job, edit, text](int i, Then<bool> proceed) {
            sendCharUnit(job, edit, text.at(i).unicode(), [proceed](bool) { proceed(true); });
        },
        std::move(then));
}

} // namespace

void FindBricsWindow(CadJob& job, Then<CadWindow> then)
{
    findWindowByClass(job, QStringLiteral("BricscadMainWindow"), std::move(then));
}

bool isIjcadWindow(const CadWindowInfo& info)
{
    return info.title.startsWith(QLatin1String("IJCAD 20")) && info.className.startsWith(QLatin1String("Afx:"));
}

bool isIjcadCommandPane(const CadWindowInfo& info)
{
    return info.title.startsWith(QStringLiteral("コマンド ライン"))
        && info.className.startsWith(QLatin1String("Afx:"));
}

void FindIjcadWindow(CadJob& job, Then<CadWindow> then)
{
    findTopLevelWindow(job, isIjcadWindow, [then](const CadWindow& window) {
        if (!window.isNull())
            lastIjcadWindow = window;
        then(window);
    });
}

// then runs whatever the calls answer. A window that gives no information is not restored, but
// activation is still tried.
void restoreAndActivate(CadJob& job, const CadWindow& window, std::function<void()> then)
{
    windowInfo(job, window, [&job, window, then](const std::optional<CadWindowInfo>& info) {
        const auto activate = [&job, window, then] { activateWindow(job, window, [then](bool) { then(); }); };
        if (info && info->minimised)
            restoreWindow(job, window, [activate](bool) { activate(); });
        else
            activate();
    });
}

void SendCopyData(CadJob& job, const CadWindow& Window, const QString& Text, Then<bool> then)
{
    windowInfo(job, Window, [&job, Window, Text, then](const std::optional<CadWindowInfo>& info) {
        if (!info || !info->enabled)
            return then(false);
        sendCopyDataPacket(job, Window, protocol::kCommandCopyData, Text, then);
    });
}

void SendBricsCommand(CadJob& job, const QString& Text, Then<bool> then)
{
    FindBricsWindow(job, [&job, Text, then](const CadWindow& window) {
        if (window.isNull())
            return then(false);
        restoreAndActivate(job, window, [&job, window, Text, then] {
            // The answer reports that a window was found; the packet's own result is dropped.
            SendCopyData(job, window, Text, [then](bool) { then(true); });
        });
    });
}

void SendIjcadCommand(CadJob& job, const QString& Text, Then<bool> then)
{
    FindIjcadWindow(job, [&job, Text, then](const CadWindow&) {
        // Uses the window found last instead of the search result. After a successful search the
        // two are the same.
        const CadWindow main = lastIjcadWindow;
        windowInfo(job, main, [&job, main, Text, then](const std::optional<CadWindowInfo>& info) {
            if (!info)
                return then(false);
            if (info->title.contains(QLatin1String("Intelli"))) {
                restoreAndActivate(job, main, [&job, main, Text, then] {
                    SendCopyData(job, main, Text, [then](bool) { then(true); });
                });
                return;
            }
            ijcadCommandEdit(job, main, [&job, main, Text, then](const CadWindow& edit) {
                // Checked before the window is activated, so an IJCAD without a reachable command
                // line is not brought to the front.
                isWindow(job, edit, [&job, main, edit, Text, then](bool usable) {
                    if (!usable)
                        return then(false);
                    restoreAndActivate(job, main, [&job, edit, Text, then] {
                        typeUnits(job, edit, Text, [then] { then(true); });
                    });
                });
            });
        });
    });
}

} // namespace cad
