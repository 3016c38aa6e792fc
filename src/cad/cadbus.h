#pragma once
// The client side of the CAD host protocol: windows of the CAD hosts on the
// user's session bus and the calls they answer.
//
// Every call is asynchronous and belongs to a CadJob: the job runs a sequence
// of calls and waits on the event loop, one step after the answer of the one
// before, and never holds the GUI thread. Every call has a time limit, every
// answer is checked for the expected types, and a failure of any kind (no
// host, a host that vanished, an error, a late or malformed answer) comes
// back as an empty or false result; nothing here throws.
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace cad {

// A window of a CAD host: the host's bus name and the host's number for it.
struct CadWindow {
    QString service;
    quint32 id = 0;

    bool isNull() const { return service.isEmpty() || id == 0; }
    bool operator==(const CadWindow&) const = default;
};

// What a host tells about one of its windows. Related windows are numbers of
// the same host, 0 for none.
struct CadWindowInfo {
    QString title;
    QString className;
    bool enabled = false;
    bool minimised = false;
    bool foreground = false;
    quint32 parent = 0;
    quint32 firstChild = 0;
    quint32 nextSibling = 0;
};

// Time limits of calls, in milliseconds.
constexpr int kCallTimeoutMs = 2000;
constexpr int kInsertTimeoutMs = 20000;  // a CAD reads the whole drawing first

// The answer of a call: its arguments, or nothing when the call failed.
using Reply = std::optional<QVariantList>;

// What runs next, with the outcome of the step before.
template <typename T>
using Then = std::function<void(T)>;

// One sequence of calls and waits. The job owns every answer and wait still
// to come: deleting it drops them, so nothing of the sequence runs after
// that (a window that goes ends its CAD work this way).
class CadJob : public QObject {
public:
    explicit CadJob(QObject* parent = nullptr) : QObject(parent) {}

    // Calls a method of a host; then runs with the answer when it came in
    // time, had the signature expected and is no error, else with nothing.
    void call(const QString& service, const QString& path, const QString& interface,
              const QString& method, const QVariantList& args, const QString& replySignature,
              Then<const Reply&> then, int timeoutMs = kCallTimeoutMs);

    // Runs then after ms milliseconds (a wait of the sequence).
    void after(int ms, std::function<void()> then);
};

// Runs step(0), step(1), ... step(count - 1) one after another: each step
// calls its proceed with true to go on, with false to stop there. then runs
// once, after the last step or the one that stopped.
void inTurn(int count, std::function<void(int index, Then<bool> proceed)> step,
            std::function<void()> then);

// The hosts on the session bus that run as this user, in name order.
void hostServices(CadJob& job, Then<QStringList> then);

// Top-level windows of every host: hosts in name order, each host's windows
// in its own order (front to back).
void topLevelWindows(CadJob& job, Then<QList<CadWindow>> then);

// The window's description; nothing when it is no window (any more).
void windowInfo(CadJob& job, const CadWindow& window, Then<const std::optional<CadWindowInfo>&> then);
void isWindow(CadJob& job, const CadWindow& window, Then<bool> then);

// The related window of the same host (null when none).
void firstChildOf(CadJob& job, const CadWindow& window, Then<CadWindow> then);
void nextSiblingOf(CadJob& job, const CadWindow& window, Then<CadWindow> then);

using WindowMatch = std::function<bool(const CadWindowInfo&)>;

// The first window below window that matches, walking depth first (a
// window, then its children, then its next sibling); null when none. At
// most 4096 windows are visited, none twice.
void findDescendantWindow(CadJob& job, const CadWindow& window, WindowMatch matches,
                          Then<CadWindow> then);

// The first top-level window that matches (null when none).
void findTopLevelWindow(CadJob& job, WindowMatch matches, Then<CadWindow> then);
// The first top-level window whose title equals title exactly.
void findWindowByTitle(CadJob& job, const QString& title, Then<CadWindow> then);
// The first top-level window whose class name equals className exactly.
void findWindowByClass(CadJob& job, const QString& className, Then<CadWindow> then);

// Restores a minimised window; brings a window to the front.
void restoreWindow(CadJob& job, const CadWindow& window, Then<bool> then);
void activateWindow(CadJob& job, const CadWindow& window, Then<bool> then);

// A copy-data packet: a number and a text of at most kCopyDataMaxUnits
// UTF-16 units. A longer text, or one that is not valid UTF-16, is not sent.
void sendCopyDataPacket(CadJob& job, const CadWindow& window, quint32 number, const QString& text,
                        Then<bool> then);

// One UTF-16 unit typed into the window.
void sendCharUnit(CadJob& job, const CadWindow& window, char16_t unit, Then<bool> then);

// A key going down or up in the window.
void sendKey(CadJob& job, const CadWindow& window, const QString& key, bool down, Then<bool> then);

// True when the host reports the key held down in its windows.
void hostKeyDown(CadJob& job, const QString& service, const QString& key, Then<bool> then);

} // namespace cad
