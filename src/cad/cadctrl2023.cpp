/*
 * Finds the main windows of BricsCAD and IJCAD and delivers command text to them. A send looks its
 * window up anew, restores and activates it, then passes the text as one packet or, for IJCAD
 * titles without "Intelli", unit by unit to the command-line edit. Two file-level variables keep
 * the IJCAD window and pane found last, so a lookup without a match falls back on them; windowInfo
 * and isWindow then decide whether the window can still be used.
 */
#include "cadctrl2023.h"

#include "cad/cadprotocol.h"

namespace cad {

namespace {

CadWindow lastIjcadWindow;
CadWindow lastIjcadPane;

// The edit control of IJCAD's command line: in the pane, the first child's
// next sibling's first child.
CadWindow ijcadCommandEdit(const CadWindow& main)
{
    // Stops at the first matching pane; without a match lastIjcadPane keeps its earlier value and
    // the walk below starts from that.
    for (const CadWindow& child : descendantWindows(main)) {
        const auto info = windowInfo(child);
        if (info && isIjcadCommandPane(*info)) {
            lastIjcadPane = child;
            break;
        }
    }
    return firstChildOf(nextSiblingOf(firstChildOf(lastIjcadPane)));
}

} // namespace

CadWindow FindBricsWindow() { return findWindowByClass(QStringLiteral("BricscadMainWindow")); }

bool isIjcadWindow(const CadWindowInfo& info)
{
    return info.title.startsWith(QLatin1String("IJCAD 20")) && info.className.startsWith(QLatin1String("Afx:"));
}

bool isIjcadCommandPane(const CadWindowInfo& info)
{
    return info.title.startsWith(QStringLiteral("コマンド ライン"))
        && info.className.startsWith(QLatin1String("Afx:"));
}

CadWindow FindIjcadWindow()
{
    const CadWindow window = findTopLevelWindow(isIjcadWindow);
    if (!window.isNull())
        lastIjcadWindow = window;
    return window;
}

void restoreAndActivate(const CadWindow& window)
{
    const auto info = windowInfo(window);
    if (info && info->minimised)
        restoreWindow(window);
    activateWindow(window);
}

bool SendCopyData(const CadWindow& Window, const QString& Text)
{
    const auto info = windowInfo(Window);
    if (!info || !info->enabled)
        return false;
    return sendCopyDataPacket(Window, protocol::kCommandCopyData, Text);
}

bool SendBricsCommand(const QString& Text)
{
    const CadWindow window = FindBricsWindow();
    if (window.isNull())
        return false;
    restoreAndActivate(window);
    // The outcome of the packet is not passed on: true tells only that a BricsCAD window was
    // found.
    SendCopyData(window, Text);
    return true;
}

bool SendIjcadCommand(const QString& Text)
{
    FindIjcadWindow();
    const auto info = windowInfo(lastIjcadWindow);
    if (!info)
        return false;
    if (info->title.contains(QLatin1String("Intelli"))) {
        restoreAndActivate(lastIjcadWindow);
        SendCopyData(lastIjcadWindow, Text);
        return true;
    }
    const CadWindow edit = ijcadCommandEdit(lastIjcadWindow);
    // Checked before anything is activated, so a missing edit control leaves IJCAD's window as it
    // was.
    if (!isWindow(edit))
        return false;
    restoreAndActivate(lastIjcadWindow);
    for (const QChar unit : Text)
        sendCharUnit(edit, unit.unicode());
    return true;
}

} // namespace cad
