/*
 * Attaches to a running CAD through its main window and polls a document until the user's command
 * ends. Both jobs treat a remote call without an answer as failure, so a CAD that goes away ends
 * them early instead of leaving them stuck.
 */
#include "nanocad.h"

#include "cad/cadprotocol.h"
#include "platform/events.h"

#include <QElapsedTimer>
#include <QThread>

namespace cad {

void sleepMs(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

bool ConnectNanoCad(CadApplication& App, bool Activate)
{
    const CadWindow window = findWindowByTitle(nanoCadTitle());
    const auto info = windowInfo(window);
    if (!info || !info->enabled)
        return false;
    // App is already assigned when a later activation step fails, so a false result does not mean
    // App is unchanged.
    App = applicationOf(window);
    if (!Activate)
        return true;
    const auto state = App.WindowState();
    if (!state)
        return false;
    if (*state == protocol::kWindowStateMinimised
        && !App.SetWindowState(protocol::kWindowStateMaximised))
        return false;
    const CadWindow main = App.MainWindow();
    if (main.isNull())
        return false;
    activateWindow(main);
    return true;
}

int WaitCadCommand(const CadDocument& Doc, bool CheckCount, quint32 LimitSeconds,
                   const std::function<bool()>& abandoned)
{
    const auto modelSpace = Doc.ModelSpace();
    const auto count0 = modelSpace ? modelSpace->Count() : std::nullopt;
    const auto state = Doc.State();
    // count0 has a value only if modelSpace does, so this test also covers the use of modelSpace
    // in the loop.
    if (!count0 || !state)
        return WaitTimedOut;
    QElapsedTimer start;
    start.start();
    // Widened before multiplying: from 4,294,968 seconds on, the product would overflow 32 bits.
    const qint64 limitMs = qint64(LimitSeconds) * 1000;
    for (;;) {
        // Sleeping first gives a command just sent 100 ms to start before an idle answer can end
        // the wait.
        sleepMs(100);
        platform::pumpEvents();
        if (abandoned && abandoned())
            return WaitTimedOut;
        if (CheckCount) {
            const auto count = modelSpace->Count();
            if (!count)
                return WaitTimedOut;
            if (*count > *count0)
                return WaitObjectAdded;
        }
        if (hostKeyDown(Doc.object.service, protocol::escapeKey()))
            return WaitEscape;
        const auto idle = state->IsQuiescent();
        if (!idle)
            return WaitTimedOut;
        if (*idle)
            return WaitIdle;
        if (start.elapsed() > limitMs)
            return WaitTimedOut;
    }
}

} // namespace cad
