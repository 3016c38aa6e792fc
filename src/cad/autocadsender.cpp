/*
 * Looks up a CAD window and sends it command text as a chain of callbacks on a CadJob. Each step
 * starts the next from its result, and the last window found is kept for when a search finds none.
 */
#include "autocadsender.h"

#include "cad/cadprotocol.h"

namespace cad {

namespace {

CadWindow lastAcadWindow;

} // namespace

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

void FindAcadWindow(CadJob& job, Then<CadWindow> then)
{
    findTopLevelWindow(job, isAcadWindow, [then](const CadWindow& window) {
        if (!window.isNull())
            lastAcadWindow = window;
        then(window);
    });
}

void SendAcadCommand(CadJob& job, const QString& Text, Then<bool> then)
{
    FindAcadWindow(job, [&job, Text, then](const CadWindow&) {
        // Copied so that the check and the send use the same window even if another search changes
        // the remembered one in between. The job is captured by reference and must outlive the
        // chain.
        const CadWindow window = lastAcadWindow;
        isWindow(job, window, [&job, window, Text, then](bool usable) {
            if (!usable)
                return then(false);
            // The packet's own result is dropped: true reports only that a usable window was
            // there.
            sendCopyDataPacket(job, window, protocol::kCommandCopyData, Text, [then](bool) { then(true); });
        });
    });
}

} // namespace cad
