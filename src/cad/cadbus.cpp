#include "cadbus.h"

#include "cad/cadprotocol.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QSet>
#include <QVariantMap>
#include <unistd.h>

namespace cad {

namespace {

// A host answers with at most this many windows in a list and below a window.
constexpr int kMaxWindows = 4096;

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

std::optional<QVariantList> callBusDaemon(const QString& method, const QVariantList& args,
                                          const QString& replySignature)
{
    return callHost(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"), method, args, replySignature);
}

// Only hosts of this user are spoken to.
bool runsAsThisUser(const QString& service)
{
    const auto reply = callBusDaemon(QStringLiteral("GetConnectionUnixUser"), {service},
                                     QStringLiteral("u"));
    return reply && reply->at(0).toUInt() == static_cast<uint>(::geteuid());
}

std::optional<QVariantList> callWindows(const QString& service, const QString& method,
                                        const QVariantList& args, const QString& replySignature)
{
    return callHost(service, protocol::hostPath(), protocol::hostInterface(), method, args,
                    replySignature);
}

bool callWindowsForTrue(const CadWindow& window, const QString& method, QVariantList args)
{
    if (window.isNull())
        return false;
    args.prepend(window.id);
    const auto reply = callWindows(window.service, method, args, QStringLiteral("b"));
    return reply && reply->at(0).toBool();
}

template <typename T>
bool takeValue(const QVariantMap& map, const QString& key, T& out)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || it->metaType() != QMetaType::fromType<T>())
        return false;
    out = it->value<T>();
    return true;
}

CadWindow related(const CadWindow& window, quint32 CadWindowInfo::*member)
{
    const auto info = windowInfo(window);
    if (!info || (*info).*member == 0)
        return {};
    return {window.service, (*info).*member};
}


} // namespace

std::optional<QVariantList> callHost(const QString& service, const QString& path,
                                     const QString& interface, const QString& method,
                                     const QVariantList& args, const QString& replySignature,
                                     int timeoutMs)
{
    QDBusConnection connection = bus();
    if (!connection.isConnected() || service.isEmpty())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    const QDBusMessage reply = connection.call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != replySignature)
        return std::nullopt;
    return reply.arguments();
}

QStringList hostServices()
{
    const auto reply = callBusDaemon(QStringLiteral("ListNames"), {}, QStringLiteral("as"));
    if (!reply)
        return {};
    QStringList hosts;
    for (const QString& name : reply->at(0).toStringList())
        if (name.startsWith(protocol::servicePrefix()) && runsAsThisUser(name))
            hosts.append(name);
    hosts.sort();
    return hosts;
}

QList<CadWindow> topLevelWindows()
{
    QList<CadWindow> windows;
    for (const QString& service : hostServices()) {
        const auto reply = callWindows(service, QStringLiteral("TopLevelWindows"), {},
                                       QStringLiteral("au"));
        if (!reply)
            continue;
        const QList<uint> ids = qdbus_cast<QList<uint>>(reply->at(0));
        for (uint id : ids.mid(0, kMaxWindows))
            if (id != 0)
                windows.append({service, id});
    }
    return windows;
}

std::optional<CadWindowInfo> windowInfo(const CadWindow& window)
{
    if (window.isNull())
        return std::nullopt;
    const auto reply = callWindows(window.service, QStringLiteral("WindowInfo"), {window.id},
                                   QStringLiteral("a{sv}"));
    if (!reply)
        return std::nullopt;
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

CadWindow firstChildOf(const CadWindow& window) { return related(window, &CadWindowInfo::firstChild); }

CadWindow nextSiblingOf(const CadWindow& window) { return related(window, &CadWindowInfo::nextSibling); }

QList<CadWindow> descendantWindows(const CadWindow& window)
{
    // Depth first with an explicit stack; a host that describes a loop or an
    // endless tree is cut off instead of being followed.
    QList<CadWindow> found;
    QSet<quint32> seen{window.id};
    QList<CadWindow> pending{firstChildOf(window)};
    while (!pending.isEmpty() && found.size() < kMaxWindows) {
        const CadWindow current = pending.takeLast();
        if (current.isNull() || seen.contains(current.id))
            continue;
        seen.insert(current.id);
        found.append(current);
        pending.append(nextSiblingOf(current));
        pending.append(firstChildOf(current));
    }
    return found;
}

CadWindow findTopLevelWindow(const std::function<bool(const CadWindowInfo&)>& matches)
{
    for (const CadWindow& window : topLevelWindows()) {
        const auto info = windowInfo(window);
        if (info && matches(*info))
            return window;
    }
    return {};
}

CadWindow findWindowByTitle(const QString& title)
{
    return findTopLevelWindow([&](const CadWindowInfo& info) { return info.title == title; });
}

CadWindow findWindowByClass(const QString& className)
{
    return findTopLevelWindow([&](const CadWindowInfo& info) { return info.className == className; });
}

bool restoreWindow(const CadWindow& window) { return callWindowsForTrue(window, QStringLiteral("Restore"), {}); }

bool activateWindow(const CadWindow& window)
{
    return callWindowsForTrue(window, QStringLiteral("Activate"), {});
}

bool sendCopyDataPacket(const CadWindow& window, quint32 number, const QString& text)
{
    if (text.size() > protocol::kCopyDataMaxUnits || !text.isValidUtf16())
        return false;
    return callWindowsForTrue(window, QStringLiteral("CopyData"), {number, text});
}

bool sendCharUnit(const CadWindow& window, char16_t unit)
{
    return callWindowsForTrue(window, QStringLiteral("Char"),
                              {QVariant::fromValue(static_cast<ushort>(unit))});
}

bool sendKey(const CadWindow& window, const QString& key, bool down)
{
    return callWindowsForTrue(window, QStringLiteral("Key"), {key, down});
}

bool hostKeyDown(const QString& service, const QString& key)
{
    const auto reply = callWindows(service, QStringLiteral("KeyState"), {key}, QStringLiteral("b"));
    return reply && reply->at(0).toBool();
}

} // namespace cad
