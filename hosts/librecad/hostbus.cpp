#include "hostbus.h"

#include "librecadhost.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QMainWindow>
#include <QRect>
#include <QVariantMap>

namespace {

// The one window this host describes: LibreCAD's main window.
constexpr uint mainWindowNumber = 1;

const char hostXml[] = R"(  <interface name="org.tessaline.CadHost1">
    <method name="TopLevelWindows"><arg direction="out" type="au"/></method>
    <method name="WindowInfo"><arg name="window" direction="in" type="u"/><arg direction="out" type="a{sv}"/></method>
    <method name="Restore"><arg name="window" direction="in" type="u"/><arg direction="out" type="b"/></method>
    <method name="Activate"><arg name="window" direction="in" type="u"/><arg direction="out" type="b"/></method>
    <method name="CopyData"><arg name="window" direction="in" type="u"/><arg name="number" direction="in" type="u"/><arg name="text" direction="in" type="s"/><arg direction="out" type="b"/></method>
    <method name="Char"><arg name="window" direction="in" type="u"/><arg name="unit" direction="in" type="q"/><arg direction="out" type="b"/></method>
    <method name="Key"><arg name="window" direction="in" type="u"/><arg name="key" direction="in" type="s"/><arg name="down" direction="in" type="b"/><arg direction="out" type="b"/></method>
    <method name="KeyState"><arg name="key" direction="in" type="s"/><arg direction="out" type="b"/></method>
  </interface>
  <interface name="org.tessaline.CadHost.Insert1">
    <method name="InsertDrawing"><arg name="path" direction="in" type="ay"/><arg name="outcome" direction="out" type="s"/><arg name="reason" direction="out" type="s"/></method>
  </interface>
)";

const char testXml[] = R"(  <interface name="org.tessaline.LibreCadTest1">
    <method name="DrawingArea"><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
    <method name="Drawing"><arg direction="out" type="s"/></method>
    <method name="Placing"><arg direction="out" type="b"/></method>
  </interface>
)";

bool is(const QDBusMessage& m, const QString& interface, const char* member, const char* signature)
{
    return (m.interface().isEmpty() || m.interface() == interface)
        && m.member() == QLatin1String(member) && m.signature() == QLatin1String(signature);
}

// The window title as LibreCAD shows it (its "[*]" mark filled in).
QString shownTitle(const QWidget* w)
{
    QString title = w->windowTitle();
    title.replace(QStringLiteral("[*]"), w->isWindowModified() ? QStringLiteral("*") : QString());
    return title;
}

}  // namespace

HostBusObject::HostBusObject(LibreCadHost* host, Kind kind, QObject* parent)
    : QDBusVirtualObject(parent), m_host(host), m_kind(kind)
{
}

QString HostBusObject::introspect(const QString&) const
{
    return QString::fromLatin1(m_kind == Kind::Host ? hostXml : testXml);
}

bool HostBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Taken up in LibreCAD's thread, after whatever it is doing now.
    QMetaObject::invokeMethod(
        this, [this, message, connection] { dispatch(message, connection); }, Qt::QueuedConnection);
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
    if (m_kind == Kind::Host)
        dispatchHost(message, connection);
    else
        dispatchTest(message, connection);
}

void HostBusObject::dispatchHost(const QDBusMessage& m, const QDBusConnection& bus)
{
    const QString windows = hostbus::windowsInterface();
    const QList<QVariant> args = m.arguments();
    QMainWindow* main = m_host->mainWindow();
    auto reply = [&](const QList<QVariant>& out) { bus.send(m.createReply(out)); };
    auto noWindow = [&] { bus.send(m.createErrorReply(hostbus::failedError(), QStringLiteral("no such window"))); };
    auto known = [&](const QVariant& window) { return main && window.toUInt() == mainWindowNumber; };

    if (is(m, hostbus::insertInterface(), "InsertDrawing", "ay")) {
        // A Linux file name is bytes: decoded as Qt decodes file names.
        m_host->insertDrawing(m, bus, QFile::decodeName(args.at(0).toByteArray()));
    } else if (is(m, windows, "TopLevelWindows", "")) {
        QList<uint> list;
        if (main)
            list.append(mainWindowNumber);
        reply({QVariant::fromValue(list)});
    } else if (is(m, windows, "WindowInfo", "u")) {
        if (!known(args.at(0)))
            return noWindow();
        // A window behind a dialog that holds the whole program takes no input,
        // as Windows disables the owner of a modal dialog.
        const bool enabled = main->isEnabled() && !QApplication::activeModalWidget();
        const QVariantMap info{{QStringLiteral("title"), shownTitle(main)},
                               // Qt 5 programs register this class on Windows.
                               {QStringLiteral("className"), QStringLiteral("Qt5QWindowIcon")},
                               {QStringLiteral("enabled"), enabled},
                               {QStringLiteral("minimised"), main->isMinimized()},
                               {QStringLiteral("foreground"), main->isActiveWindow()},
                               {QStringLiteral("parent"), 0u},
                               {QStringLiteral("firstChild"), 0u},
                               {QStringLiteral("nextSibling"), 0u}};
        reply({info});
    } else if (is(m, windows, "Restore", "u")) {
        if (!known(args.at(0)))
            return noWindow();
        if (main->isMinimized())
            main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
        main->show();
        reply({true});
    } else if (is(m, windows, "Activate", "u")) {
        if (!known(args.at(0)))
            return noWindow();
        // The window manager has the last word; refused only when the window
        // cannot take the keyboard at all.
        const bool possible = main->isVisible() && !main->isMinimized() && main->isEnabled();
        if (possible) {
            main->raise();
            main->activateWindow();
        }
        reply({possible});
    } else if (is(m, windows, "CopyData", "uus") || is(m, windows, "Char", "uq")
               || is(m, windows, "Key", "usb")) {
        // LibreCAD takes no command texts or keys from outside: nothing is typed.
        if (!known(args.at(0)))
            return noWindow();
        reply({false});
    } else if (is(m, windows, "KeyState", "s")) {
        reply({false});
    } else {
        bus.send(m.createErrorReply(QDBusError::UnknownMethod,
                                    QStringLiteral("no method %1 with signature %2").arg(m.member(), m.signature())));
    }
}

void HostBusObject::dispatchTest(const QDBusMessage& m, const QDBusConnection& bus)
{
    if (is(m, hostbus::testInterface(), "DrawingArea", "")) {
        // The drawing area on the screen, where a click places a drawing.
        const QWidget* area = m_host->drawingArea();
        if (!area)
            return void(bus.send(m.createErrorReply(hostbus::failedError(), QStringLiteral("no drawing"))));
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
