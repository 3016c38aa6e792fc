/*
 * Drives the automation CAD through chains of asynchronous steps, where each step starts in the
 * callback of the one before. InsertDrawing starts an Insertion, which connects through
 * ConnectNanoCad, brings the window forward, inserts the block, turns it into a paste and then
 * waits for the user through WaitCadCommand. The waiting is a CommandWait that polls the CAD on a
 * timer. Both state objects are kept alive only by the shared pointers in their pending callbacks,
 * and both compare object counts with an earlier count to tell whether anything was added.
 */
#include "automationcad.h"

#include "cad/cadprotocol.h"
#include "platform/filenames.h"

#include <QElapsedTimer>
#include <memory>

namespace cad {

namespace {

// Waits of the insertion, in milliseconds.
constexpr int kRestoreSettleMs = 500;
constexpr int kEscapeHoldMs = 5;
constexpr int kEscapeSettleMs = 200;
constexpr int kInsertSettleMs = 200;
// The pause comes before each look, so even a CAD that is already idle is reported no sooner than
// 100 ms after the wait begins.
constexpr int kWaitStepMs = 100;

// WaitCadCommand, one state per member: the counts and the state object
// first, then a look every 100 ms.
struct CommandWait : std::enable_shared_from_this<CommandWait> {
    // Held by reference, so the job must outlive the wait. Timers and replies are bound to the
    // job; when it is destroyed, the pending step is dropped and then does not run.
    CadJob& job;
    CadDocument doc;
    bool checkCount = false;
    qint64 limitMs = 0;
    Then<int> then;
    CadModelSpace modelSpace;
    CadState state;
    // The number of objects when the wait began; only a count above it means that something was
    // added.
    int count0 = 0;
    // Started once count0 is known, so the calls before that do not use up the time limit.
    QElapsedTimer start;

    CommandWait(CadJob& j, const CadDocument& d) : job(j), doc(d) {}

    // Fetches the model space, its count and the state object in that order, since each look needs
    // them. The count is read even without checkCount, and a failure in any of the calls ends the
    // wait as WaitTimedOut.
    void begin()
    {
        auto self = shared_from_this();
        doc.ModelSpace(job, [self](const std::optional<CadModelSpace>& found) {
            if (!found)
                return self->then(WaitTimedOut);
            self->modelSpace = *found;
            self->modelSpace.Count(self->job, [self](std::optional<int> count) {
                if (!count)
                    return self->then(WaitTimedOut);
                self->count0 = *count;
                self->start.start();
                self->doc.State(self->job, [self](const std::optional<CadState>& state) {
                    if (!state)
                        return self->then(WaitTimedOut);
                    self->state = *state;
                    self->nextLook();
                });
            });
        });
    }

    // Schedules one look: the count when asked for, then Escape, then the state. Only lookAtState
    // comes back here, after its answer, so two looks never overlap.
    void nextLook()
    {
        auto self = shared_from_this();
        job.after(kWaitStepMs, [self] { self->checkCount ? self->lookAtCount() : self->lookAtEscape(); });
    }

    void lookAtCount()
    {
        auto self = shared_from_this();
        modelSpace.Count(job, [self](std::optional<int> count) {
            if (!count)
                return self->then(WaitTimedOut);
            // Tested before Escape, so a paste that was placed counts as placed even if the user
            // is already holding Escape.
            if (*count > self->count0)
                return self->then(WaitObjectAdded);
            self->lookAtEscape();
        });
    }

    void lookAtEscape()
    {
        auto self = shared_from_this();
        // A failed key question also answers false, so the look goes on to the state instead of
        // ending the wait.
        hostKeyDown(job, doc.object.service, protocol::escapeKey(), [self](bool held) {
            if (held)
                return self->then(WaitEscape);
            self->lookAtState();
        });
    }

    // The user may have placed the paste between the look at the count and
    // the look at the state: an idle CAD whose model space grew has placed
    // it, and the block cut must not be lost.
    void confirmIdle()
    {
        auto self = shared_from_this();
        modelSpace.Count(job, [self](std::optional<int> count) {
            // A failed count still gives WaitIdle here, because the CAD has already said that it
            // is idle.
            self->then(count && *count > self->count0 ? WaitObjectAdded : WaitIdle);
        });
    }

    void lookAtState()
    {
        auto self = shared_from_this();
        state.IsQuiescent(job, [self](std::optional<bool> idle) {
            if (!idle)
                return self->then(WaitTimedOut);
            if (*idle)
                return self->checkCount ? self->confirmIdle() : self->then(WaitIdle);
            // The limit is tested only after a look that found the CAD busy. With 120000 ms, a
            // look ending at exactly 120000 schedules another one, and one ending at 120001 gives
            // up.
            if (self->start.elapsed() > self->limitMs)
                return self->then(WaitTimedOut);
            self->nextLook();
        });
    }
};

// The double-click insertion, one state per member, in the order of calls.
struct Insertion : std::enable_shared_from_this<Insertion> {
    CadJob& job;
    QString path;
    Then<bool> finish;
    bool connected = false;  // the automation CAD was found and connected to
    CadApplication app;
    CadWindow main;
    CadDocument doc;
    CadModelSpace modelSpace;
    int count0 = 0;

    Insertion(CadJob& j, const QString& p, Then<bool> f) : job(j), path(p), finish(std::move(f)) {}

    // The common exit of the sequence. It reports the connection and not the insertion, so a step
    // failing after ConnectNanoCad succeeded still answers true.
    void done() { finish(connected); }

    void begin()
    {
        auto self = shared_from_this();
        ConnectNanoCad(job, true, [self](const std::optional<CadApplication>& app) {
            if (!app)
                return self->done();
            self->connected = true;
            self->app = *app;
            self->app.MainWindow(self->job, [self](const CadWindow& main) {
                self->main = main;
                self->restoreIfMinimised();
            });
        });
    }

    // ConnectNanoCad has already dealt with a minimised state reported by the application object;
    // this asks the window itself. A refused restore is ignored, but a window that gives no
    // information ends the sequence.
    void restoreIfMinimised()
    {
        auto self = shared_from_this();
        windowInfo(job, main, [self](const std::optional<CadWindowInfo>& info) {
            if (!info)
                return self->done();
            if (!info->minimised)
                return self->bringToFront();
            restoreWindow(self->job, self->main, [self](bool) {
                self->job.after(kRestoreSettleMs, [self] { self->bringToFront(); });
            });
        });
    }

    // Escape cancels whatever command runs, but only in a CAD that is in
    // front: a key sent to a window behind would land elsewhere.
    void bringToFront()
    {
        auto self = shared_from_this();
        activateWindow(job, main, [self](bool) {
            // The answer to the activation is not relied on: the window is asked afresh whether it
            // is in front. If it is not, the insertion goes on without Escape.
            windowInfo(self->job, self->main, [self](const std::optional<CadWindowInfo>& now) {
                if (!now || !now->foreground)
                    return self->insertBlock();
                sendKey(self->job, self->main, protocol::escapeKey(), true, [self](bool) {
                    self->job.after(kEscapeHoldMs, [self] {
                        // The release is sent whatever the press answered, so that the key is not
                        // left down in the CAD.
                        sendKey(self->job, self->main, protocol::escapeKey(), false, [self](bool) {
                            self->job.after(kEscapeSettleMs, [self] { self->insertBlock(); });
                        });
                    });
                });
            });
        });
    }

    void insertBlock()
    {
        auto self = shared_from_this();
        app.ActiveDocument(job, [self](const std::optional<CadDocument>& doc) {
            if (!doc)
                return self->done();
            self->doc = *doc;
            self->doc.ModelSpace(self->job, [self](const std::optional<CadModelSpace>& modelSpace) {
                if (!modelSpace)
                    return self->done();
                self->modelSpace = *modelSpace;
                self->modelSpace.Count(self->job, [self](std::optional<int> count0) {
                    if (!count0)
                        return self->done();
                    // Taken right before the insertion, for checkInserted to compare with. With 12
                    // objects before, a later count of 13 goes on to the paste and 12 ends the
                    // sequence.
                    self->count0 = *count0;
                    // A name that is not UTF-8 reaches the CAD as a link of
                    // its display name to the same file (a D-Bus string is UTF-8).
                    self->modelSpace.InsertBlock(self->job, {0.0, 0.0, 0.0}, platform::textPathOf(self->path),
                                                 1.0, 1.0, 1.0, 0.0,
                                                 [self](bool inserted) {
                                                     if (!inserted)
                                                         return self->done();
                                                     self->checkInserted();
                                                 });
                });
            });
        });
    }

    // An insertion that added no object skips the clipboard steps.
    void checkInserted()
    {
        auto self = shared_from_this();
        modelSpace.Count(job, [self](std::optional<int> count) {
            if (!count || *count <= self->count0)
                return self->done();
            self->job.after(kInsertSettleMs, [self] { self->handOverThePaste(); });
        });
    }

    // Copy the inserted block with base point 0,0, erase it, and paste the
    // copy for the user to place.
    void handOverThePaste()
    {
        auto self = shared_from_this();
        // Each \r acts as Enter. "l" selects the last object, the block just inserted, and the
        // empty Enter closes the selection; copybase then takes 0,0 as its base point. The copy
        // has to precede the erase, and pasteclip stays open at its prompt for the user's point.
        static const QStringList commands{QStringLiteral("copybase l\r\r0,0\r"), QStringLiteral("erase l\r\r"),
                                          QStringLiteral("pasteclip\r")};
        // inTurn runs its final callback after a stop as well as after a full run, so this flag
        // carries the difference.
        auto allSent = std::make_shared<bool>(true);
        inTurn(
            int(commands.size()),
            [self, allSent](int i, Then<bool> proceed) {
                self->doc.SendCommand(self->job, commands.at(i), [allSent, proceed](bool sent) {
                    *allSent = sent;
                    // A refused command stops the rest: if copybase fails, erase is not sent and
                    // the block stays in the drawing.
                    proceed(sent);
                });
            },
            [self, allSent] {
                if (!*allSent)
                    return self->done();
                self->app.MainWindow(self->job, [self](const CadWindow& main) {
                    activateWindow(self->job, main, [self](bool) { self->waitForPlacement(); });
                });
            });
    }

    void waitForPlacement()
    {
        auto self = shared_from_this();
        // The wait takes its own baseline, after the erase was sent. With 12 objects at first, the
        // insertion makes 13, the erase brings it back to 12, and the user's placement makes 13
        // again, which ends the wait as WaitObjectAdded. Any other result skips the follow-up
        // command.
        WaitCadCommand(job, doc, true, 120000, [self](int result) {
            if (result != WaitObjectAdded)
                return self->done();
            self->doc.SendCommand(self->job, QStringLiteral("kestrel_blockcut\r"), [self](bool) { self->done(); });
        });
    }
};

} // namespace

// The title has to match nanoCadTitle() exactly, and a disabled window counts as no CAD. Without
// Activate the application object is handed over with no further call, so it is not yet known to
// answer.
void ConnectNanoCad(CadJob& job, bool Activate, Then<const std::optional<CadApplication>&> then)
{
    findWindowByTitle(job, nanoCadTitle(), [&job, Activate, then](const CadWindow& window) {
        windowInfo(job, window, [&job, window, Activate, then](const std::optional<CadWindowInfo>& info) {
            if (!info || !info->enabled)
                return then(std::nullopt);
            const CadApplication App = applicationOf(window);
            if (!Activate)
                return then(App);
            const auto activate = [&job, App, then] {
                App.MainWindow(job, [&job, App, then](const CadWindow& main) {
                    if (main.isNull())
                        return then(std::nullopt);
                    // The answer to the activation is ignored: a CAD that stays behind other
                    // windows still counts as connected.
                    activateWindow(job, main, [App, then](bool) { then(App); });
                });
            };
            App.WindowState(job, [&job, App, then, activate](std::optional<int> state) {
                if (!state)
                    return then(std::nullopt);
                if (*state != protocol::kWindowStateMinimised)
                    return activate();
                App.SetWindowState(job, protocol::kWindowStateMaximised, [then, activate](bool set) {
                    if (!set)
                        return then(std::nullopt);
                    activate();
                });
            });
        });
    });
}

// The limit is widened to 64 bits before it is multiplied, because 4294968 seconds would already
// overflow 32 bits as milliseconds.
void WaitCadCommand(CadJob& job, const CadDocument& Doc, bool CheckCount, quint32 LimitSeconds, Then<int> then)
{
    auto wait = std::make_shared<CommandWait>(job, Doc);
    wait->checkCount = CheckCount;
    wait->limitMs = qint64(LimitSeconds) * 1000;
    wait->then = std::move(then);
    wait->begin();
}

void InsertDrawing(CadJob& job, const QString& path, Then<bool> then)
{
    // The temporary pointer may go at once, since begin() captures shared_from_this() in its first
    // callback. That call needs an object owned by a shared_ptr, so an Insertion must not be
    // created on the stack.
    std::make_shared<Insertion>(job, path, std::move(then))->begin();
}

} // namespace cad
