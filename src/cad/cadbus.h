#pragma once
// The client side of the CAD host protocol: windows of the CAD hosts on the
// user's session bus and the calls they answer. Every call has a time limit,
// every answer is checked for the expected types, and a failure of any kind
// (no host, a host that vanished, an error, a late or malformed answer) comes
// back as an empty or false result; nothing here throws.
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class QDBusMessage;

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

// One method call to a host; the answer when it came in time, had the
// signature expected and is not an error.
std::optional<QVariantList> callHost(const QString& service, const QString& path,
                                     const QString& interface, const QString& method,
                                     const QVariantList& args, const QString& replySignature,
                                     int timeoutMs = kCallTimeoutMs);

// The hosts on the session bus that run as this user, in name order.
QStringList hostServices();

// Top-level windows of every host: hosts in name order, each host's windows
// in its own order (front to back).
QList<CadWindow> topLevelWindows();

// The window's description; empty when it is no window (any more).
std::optional<CadWindowInfo> windowInfo(const CadWindow& window);
inline bool isWindow(const CadWindow& window) { return windowInfo(window).has_value(); }

// The related window of the same host (null when none).
CadWindow firstChildOf(const CadWindow& window);
CadWindow nextSiblingOf(const CadWindow& window);

// Every window below window, depth first, each before its own children.
QList<CadWindow> descendantWindows(const CadWindow& window);

// The first top-level window that matches (null when none).
CadWindow findTopLevelWindow(const std::function<bool(const CadWindowInfo&)>& matches);
// The first top-level window whose title equals title exactly.
CadWindow findWindowByTitle(const QString& title);
// The first top-level window whose class name equals className exactly.
CadWindow findWindowByClass(const QString& className);

// Restores a minimised window; brings a window to the front.
bool restoreWindow(const CadWindow& window);
bool activateWindow(const CadWindow& window);

// A copy-data packet: a number and a text of at most kCopyDataMaxUnits
// UTF-16 units. A longer text, or one that is not valid UTF-16, is not sent.
bool sendCopyDataPacket(const CadWindow& window, quint32 number, const QString& text);

// One UTF-16 unit typed into the window.
bool sendCharUnit(const CadWindow& window, char16_t unit);

// A key going down or up in the window.
bool sendKey(const CadWindow& window, const QString& key, bool down);

// True when the host reports the key held down in its windows.
bool hostKeyDown(const QString& service, const QString& key);

} // namespace cad
