/*
 * Finds a CAD window by title and class and sends it command text, remembering the last window
 * found for later sends.
 */
#include "acadctrl.h"

#include "cad/cadprotocol.h"

namespace cad {

namespace {

CadWindow lastAcadWindow;

} // namespace

// Both tests must pass. The trailing space in the prefixes counts: a title of just "AutoCAD" does
// not match.
bool isAcadWindow(const CadWindowInfo& info)
{
    const QString& title = info.title;
    const bool titled = !title.isEmpty()
        && (title.startsWith(QLatin1String("DWG TrueView ")) || title.startsWith(QLatin1String("AutoCAD "))
            || title.startsWith(QLatin1String("Autodesk ")));
    const QString& cls = info.className;
    const bool frame = (cls.startsWith(QLatin1String("Afx:")) && cls.contains(QLatin1String(":8:")))
        || cls.startsWith(QLatin1String("AfxMDIFrame"));
    return titled && frame;
}

CadWindow FindAcadWindow()
{
    const CadWindow window = findTopLevelWindow(isAcadWindow);
    if (!window.isNull())
        lastAcadWindow = window;
    return window;
}

bool SendAcadCommand(const QString& Text)
{
    // A failed search keeps the remembered window, so the check below decides whether it can still
    // be used. True means the packet was sent, not that the command succeeded.
    FindAcadWindow();
    if (!isWindow(lastAcadWindow))
        return false;
    sendCopyDataPacket(lastAcadWindow, protocol::kCommandCopyData, Text);
    return true;
}

} // namespace cad
