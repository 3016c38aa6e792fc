/*
 * Answers D-Bus calls made to a virtual object inside LibreCAD: introspection, and a small test
 * interface reporting on the host's drawing. A call is claimed as it arrives, queued to this
 * object's thread, then matched there by interface, member and signature. Because it was claimed,
 * each path from there has to see to a reply.
 */
#include "hostbus.h"

#include "librecadhost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QRect>
#include <QWidget>

namespace {

// The declared out types must match what dispatchTest sends, such as four ints for DrawingArea and
// one bool for Placing.
const char testXml[] = R"(  <interface name="org.tessaline.LibreCadTest1">
    <method name="DrawingArea"><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
    <method name="Drawing"><arg direction="out" type="s"/></method>
    <method name="Placing"><arg direction="out" type="b"/></method>
  </interface>
)";

bool is(const QDBusMessage& m, const QString& interface, const char* member, const char* signature)
{
    // D-Bus lets a caller omit the interface, so an empty one matches. The signature must be
    // equal: DrawingArea called with one int has "i", not "", and ends as an unknown method.
    return (m.interface().isEmpty() || m.interface() == interface)
        && m.member() == QLatin1String(member) && m.signature() == QLatin1String(signature);
}

}  // namespace

HostBusObject::HostBusObject(LibreCadHost* host, QObject* parent) : QDBusVirtualObject(parent), m_host(host)
{
}

QString HostBusObject::introspect(const QString&) const
{
    return QString::fromLatin1(testXml);
}

bool HostBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Taken up in LibreCAD's thread, after whatever it is doing now.
    QMetaObject::invokeMethod(
        this, [this, message, connection] { dispatch(message, connection); }, Qt::QueuedConnection);
    // True tells Qt the call is taken, so it sends no error of its own; a path without a reply
    // would leave the caller waiting until its timeout. The lambda holds copies because both
    // references may be gone when it runs.
    return true;
}

void HostBusObject::dispatch(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (is(message, QStringLiteral("org.freedesktop.DBus.Introspectable"), "Introspect", "")) {
        const QString xml = QStringLiteral(
            "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n"
            "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
            "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
            "  </interface>\n%1</node>\n").arg(introspect(message.path()));
        connection.send(message.createReply(xml));
        return;
    }
    dispatchTest(message, connection);
}

void HostBusObject::dispatchTest(const QDBusMessage& m, const QDBusConnection& bus)
{
    if (is(m, hostbus::testInterface(), "DrawingArea", "")) {
        // The drawing area on the screen, where a click places a drawing.
        const QWidget* area = m_host->drawingArea();
        if (!area)
            return void(bus.send(m.createErrorReply(hostbus::failedError(), QStringLiteral("no drawing"))));
        // Top left corner in screen coordinates, size as the widget has it.
        const QRect r(area->mapToGlobal(QPoint(0, 0)), area->size());
        bus.send(m.createReply({r.x(), r.y(), r.width(), r.height()}));
    } else if (is(m, hostbus::testInterface(), "Placing", "")) {
        bus.send(m.createReply(m_host->placing()));
    } else if (is(m, hostbus::testInterface(), "Drawing", "")) {
        m_host->describeDrawing(m, bus);
    } else {
        bus.send(m.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
    }
}
