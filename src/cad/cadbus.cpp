/*
 * Talks to CAD hosts over the session bus: it finds their services, lists and describes their
 * windows and sends them input. CadJob::call carries all the bus traffic, and its check of the
 * reply signature lets the other functions read reply values directly. inTurn is the asynchronous
 * loop under the searches: hostServices feeds topLevelWindows, which feeds findTopLevelWindow,
 * while findDescendantWindow walks one window's tree with it. Results gathered over several steps
 * sit in shared pointers, because the function that began the sequence has returned before the
 * replies arrive.
 */
#include "cadbus.h"

#include "cad/cadprotocol.h"
#include "cad/protocolcontract.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <memory>
#include <unistd.h>

namespace cad {

namespace {

// A host answers with at most this many windows in a list and below a window.
constexpr int kMaxWindows = 4096;

// These calls pass the same contract check in CadJob::call as the calls to hosts, so a bus daemon
// method has to be described there before it can be used here.
void callBusDaemon(CadJob& job, const QString& method, const QVariantList& args,
                   const QString& replySignature, Then<const Reply&> then)
{
    job.call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus"), method, args, replySignature, std::move(then));
}

void callWindows(CadJob& job, const QString& service, const QString& method, const QVariantList& args,
                 const QString& replySignature, Then<const Reply&> then)
{
    job.call(service, protocol::hostPath(), protocol::hostInterface(), method, args, replySignature,
             std::move(then));
}

// Puts the window id in front, so args holds only what follows it: {key, true} from sendKey goes
// out as id, key, true. False may mean a null window, a failed call or a host that answered false.
void callWindowsForTrue(CadJob& job, const CadWindow& window, const QString& method, QVariantList args,
                        Then<bool> then)
{
    if (window.isNull()) {
        then(false);
        return;
    }
    args.prepend(window.id);
    callWindows(job, window.service, method, args, QStringLiteral("b"),
                [then](const Reply& reply) { then(reply && reply->at(0).toBool()); });
}

// The type must match exactly, with no conversion: a signed integer where quint32 is expected is
// refused. out is left as it was on failure.
template <typename T>
bool takeValue(const QVariantMap& map, const QString& key, T& out)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || it->metaType() != QMetaType::fromType<T>())
        return false;
    out = it->value<T>();
    return true;
}

// All eight keys must be present with the right type. One that is missing or of another type voids
// the whole record, so callers do not meet a half-filled one.
std::optional<CadWindowInfo> infoFrom(const Reply& reply)
{
    if (!reply)
        return std::nullopt;
    // A map arrives still packed as a QDBusArgument, so it needs qdbus_cast; reading the variant
    // as a map would give an empty one.
    const QVariantMap map = qdbus_cast<QVariantMap>(reply->at(0));
    CadWindowInfo info;
    if (!takeValue(map, protocol::keyTitle(), info.title)
        || !takeValue(map, protocol::keyClassName(), info.className)
        || !takeValue(map, protocol::keyEnabled(), info.enabled)
        || !takeValue(map, protocol::keyMinimised(), info.minimised)
        || !takeValue(map, protocol::keyForeground(), info.foreground)
        || !takeValue(map, protocol::keyParent(), info.parent)
        || !takeValue(map, protocol::keyFirstChild(), info.firstChild)
        || !takeValue(map, protocol::keyNextSibling(), info.nextSibling))
        return std::nullopt;
    return info;
}

// member selects which link of the window record to follow. A link of 0 means there is no such
// window, and any other id belongs to the same host as the window asked about.
void related(CadJob& job, const CadWindow& window, quint32 CadWindowInfo::*member, Then<CadWindow> then)
{
    windowInfo(job, window, [window, member, then](const std::optional<CadWindowInfo>& info) {
        if (!info || (*info).*member == 0)
            then({});
        else
            then({window.service, (*info).*member});
    });
}

struct Steps {
    int count = 0;
    std::function<void(int, Then<bool>)> step;
    std::function<void()> then;
};

// The next step starts only when the current one calls its callback, so a step has to call it
// exactly once: without it the sequence stalls, and a second call would run the remaining steps
// twice. Steps that answer immediately nest one call deeper each time, so long sequences should go
// through the event loop.
void runStep(const std::shared_ptr<Steps>& steps, int index)
{
    // Also covers a count of 0, where then runs at once inside inTurn.
    if (index >= steps->count) {
        steps->then();
        return;
    }
    steps->step(index, [steps, index](bool more) {
        if (more)
            runStep(steps, index + 1);
        else
            steps->then();
    });
}

} // namespace

void CadJob::call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& args, const QString& replySignature,
                  Then<const Reply&> then, int timeoutMs)
{
    QDBusConnection connection = QDBusConnection::sessionBus();
    // A call the protocol's descriptions do not have would reach no host
    // that implements them: it fails here, loudly.
    const bool described = contractAllows(interface, method, args, replySignature);
    if (!described)
        qWarning("CAD host protocol: %s.%s(%s) -> (%s) is not in the protocol", qPrintable(interface),
                 qPrintable(method), qPrintable(argumentSignature(args)), qPrintable(replySignature));
    if (!described || !connection.isConnected() || service.isEmpty()) {
        // Answered on the event loop as any other call, never inside the caller.
        QTimer::singleShot(0, this, [then] { then(std::nullopt); });
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    // The watcher is a child of the job and the job is the receiver, so destroying the job drops
    // the reply and then is not called.
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(message, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [watcher, replySignature, then](QDBusPendingCallWatcher*) {
                // Deleted later because the watcher is still emitting its signal at this point.
                // Without this, each call would leave a watcher behind until the job ends.
                watcher->deleteLater();
                const QDBusMessage reply = watcher->reply();
                // Errors and timeouts arrive as another message type. Comparing signatures assures
                // callers of the number and types of the arguments: where "u" is expected, a reply
                // of "s" becomes nullopt.
                if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != replySignature)
                    then(std::nullopt);
                else
                    then(reply.arguments());
            });
}

// The job is the timer's context, so a job destroyed before the time is up also cancels the step.
void CadJob::after(int ms, std::function<void()> then)
{
    QTimer::singleShot(ms, this, std::move(then));
}

// With a count of 3 and step 1 answering false, steps 0 and 1 run, step 2 does not, and then
// follows. then is not told whether the run was complete; a caller that needs to know keeps its
// own flag.
void inTurn(int count, std::function<void(int, Then<bool>)> step, std::function<void()> then)
{
    auto steps = std::make_shared<Steps>();
    steps->count = count;
    steps->step = std::move(step);
    steps->then = std::move(then);
    runStep(steps, 0);
}

void hostServices(CadJob& job, Then<QStringList> then)
{
    callBusDaemon(job, QStringLiteral("ListNames"), {}, QStringLiteral("as"), [&job, then](const Reply& reply) {
        if (!reply) {
            then({});
            return;
        }
        QStringList candidates;
        for (const QString& name : reply->at(0).toStringList())
            if (protocol::isHostName(name))
                candidates.append(name);
        // The daemon promises no order of names. Sorting makes the search order of hosts
        // repeatable, and with it which window counts as the first match.
        candidates.sort();
        // Only hosts of this user are spoken to.
        auto hosts = std::make_shared<QStringList>();
        inTurn(
            int(candidates.size()),
            [&job, candidates, hosts](int i, Then<bool> proceed) {
                const QString name = candidates.at(i);
                callBusDaemon(job, QStringLiteral("GetConnectionUnixUser"), {name}, QStringLiteral("u"),
                              [name, hosts, proceed](const Reply& user) {
                                  // A name whose owner has left the bus in the meantime gets no
                                  // reply and is dropped, and the check goes on with the next
                                  // name.
                                  if (user && user->at(0).toUInt() == static_cast<uint>(::geteuid()))
                                      hosts->append(name);
                                  proceed(true);
                              });
            },
            [hosts, then] { then(*hosts); });
    });
}

// The list follows the sorted services and, within each, the order the host gave. A host that
// fails to answer adds nothing and does not stop the others.
void topLevelWindows(CadJob& job, Then<QList<CadWindow>> then)
{
    hostServices(job, [&job, then](const QStringList& services) {
        auto windows = std::make_shared<QList<CadWindow>>();
        inTurn(
            int(services.size()),
            [&job, services, windows](int i, Then<bool> proceed) {
                const QString service = services.at(i);
                callWindows(job, service, QStringLiteral("TopLevelWindows"), {}, QStringLiteral("au"),
                            [service, windows, proceed](const Reply& reply) {
                                if (reply) {
                                    const QList<uint> ids = qdbus_cast<QList<uint>>(reply->at(0));
                                    // The limit holds for each host separately: of 5000 ids the
                                    // first 4096 are taken. An id of 0 stands for no window and is
                                    // left out.
                                    for (uint id : ids.mid(0, kMaxWindows))
                                        if (id != 0)
                                            windows->append({service, id});
                                }
                                proceed(true);
                            });
            },
            [windows, then] { then(*windows); });
    });
}

void windowInfo(CadJob& job, const CadWindow& window, Then<const std::optional<CadWindowInfo>&> then)
{
    if (window.isNull()) {
        then(std::nullopt);
        return;
    }
    callWindows(job, window.service, QStringLiteral("WindowInfo"), {window.id}, QStringLiteral("a{sv}"),
                [then](const Reply& reply) { then(infoFrom(reply)); });
}

// A window counts as existing only if its host returns a complete record for it, so a malformed
// answer gives false too.
void isWindow(CadJob& job, const CadWindow& window, Then<bool> then)
{
    windowInfo(job, window, [then](const std::optional<CadWindowInfo>& info) { then(info.has_value()); });
}

void firstChildOf(CadJob& job, const CadWindow& window, Then<CadWindow> then)
{
    related(job, window, &CadWindowInfo::firstChild, std::move(then));
}

void nextSiblingOf(CadJob& job, const CadWindow& window, Then<CadWindow> then)
{
    related(job, window, &CadWindowInfo::nextSibling, std::move(then));
}

void findDescendantWindow(CadJob& job, const CadWindow& window, WindowMatch matches, Then<CadWindow> then)
{
    // Depth first with an explicit stack; a host that describes a loop or an
    // endless tree is cut off instead of being followed.
    struct Walk {
        // Ids alone are enough, because the walk stays within one host.
        QSet<quint32> seen;
        QList<CadWindow> pending;
        CadWindow found;
    };
    auto walk = std::make_shared<Walk>();
    // The starting window is marked as seen, so a link leading back to it is not followed.
    walk->seen.insert(window.id);
    firstChildOf(job, window, [&job, walk, matches, then](const CadWindow& first) {
        walk->pending.append(first);
        // The count is only an upper bound on the windows asked about; the walk normally ends when
        // a step answers false.
        inTurn(
            kMaxWindows,
            [&job, walk, matches](int, Then<bool> proceed) {
                CadWindow current;
                // Skips null links and windows already visited. If nothing is left afterwards, the
                // tree is exhausted and found stays null.
                while (!walk->pending.isEmpty() && current.isNull()) {
                    current = walk->pending.takeLast();
                    if (walk->seen.contains(current.id))
                        current = {};
                }
                if (current.isNull()) {
                    proceed(false);
                    return;
                }
                walk->seen.insert(current.id);
                windowInfo(job, current, [walk, current, matches, proceed](const std::optional<CadWindowInfo>& info) {
                    if (!info) {
                        // The links of a window without information are unknown, so the walk goes
                        // on with what is already pending.
                        proceed(true);
                        return;
                    }
                    if (matches(*info)) {
                        walk->found = current;
                        proceed(false);
                        return;
                    }
                    // The sibling is pushed first so that the child is taken first. For a window A
                    // with child B and sibling C, the order is A, B, C.
                    walk->pending.append({current.service, info->nextSibling});
                    walk->pending.append({current.service, info->firstChild});
                    proceed(true);
                });
            },
            [walk, then] { then(walk->found); });
    });
}

// Asks one window at a time and stops at the first match, so later windows are not queried.
// Without a match, then gets a null window.
void findTopLevelWindow(CadJob& job, WindowMatch matches, Then<CadWindow> then)
{
    topLevelWindows(job, [&job, matches, then](const QList<CadWindow>& windows) {
        auto found = std::make_shared<CadWindow>();
        inTurn(
            int(windows.size()),
            [&job, windows, matches, found](int i, Then<bool> proceed) {
                const CadWindow window = windows.at(i);
                windowInfo(job, window, [window, matches, found, proceed](const std::optional<CadWindowInfo>& info) {
                    if (info && matches(*info)) {
                        *found = window;
                        proceed(false);
                    } else {
                        proceed(true);
                    }
                });
            },
            [found, then] { then(*found); });
    });
}

// Compares the whole title, case-sensitively; a window that adds a document name to it does not
// match.
void findWindowByTitle(CadJob& job, const QString& title, Then<CadWindow> then)
{
    findTopLevelWindow(job, [title](const CadWindowInfo& info) { return info.title == title; }, std::move(then));
}

void findWindowByClass(CadJob& job, const QString& className, Then<CadWindow> then)
{
    findTopLevelWindow(job, [className](const CadWindowInfo& info) { return info.className == className; },
                       std::move(then));
}

void restoreWindow(CadJob& job, const CadWindow& window, Then<bool> then)
{
    callWindowsForTrue(job, window, QStringLiteral("Restore"), {}, std::move(then));
}

void activateWindow(CadJob& job, const CadWindow& window, Then<bool> then)
{
    callWindowsForTrue(job, window, QStringLiteral("Activate"), {}, std::move(then));
}

void sendCopyDataPacket(CadJob& job, const CadWindow& window, quint32 number, const QString& text,
                        Then<bool> then)
{
    // The limit is counted in UTF-16 units and is inclusive. Longer text is refused whole, not
    // cut, since a shortened command would be a different one.
    if (text.size() > protocol::kCopyDataMaxUnits || !text.isValidUtf16()) {
        then(false);
        return;
    }
    callWindowsForTrue(job, window, QStringLiteral("CopyData"), {number, text}, std::move(then));
}

void sendCharUnit(CadJob& job, const CadWindow& window, char16_t unit, Then<bool> then)
{
    // Sent as a 16-bit number and not as a string, so half of a surrogate pair can pass, which
    // typeUnits relies on.
    callWindowsForTrue(job, window, QStringLiteral("Char"), {QVariant::fromValue(static_cast<ushort>(unit))},
                       std::move(then));
}

// Press and release are separate calls, so whoever sends down = true must also send the release,
// as bringToFront does.
void sendKey(CadJob& job, const CadWindow& window, const QString& key, bool down, Then<bool> then)
{
    callWindowsForTrue(job, window, QStringLiteral("Key"), {key, down}, std::move(then));
}

// Asks the host as a whole, not one of its windows. A failed call reads as a key that is not held.
void hostKeyDown(CadJob& job, const QString& service, const QString& key, Then<bool> then)
{
    callWindows(job, service, QStringLiteral("KeyState"), {key}, QStringLiteral("b"),
                [then](const Reply& reply) { then(reply && reply->at(0).toBool()); });
}

} // namespace cad
