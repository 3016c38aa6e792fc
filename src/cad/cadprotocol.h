#pragma once
// Names of the CAD host protocol on the D-Bus session bus (see
// docs/cad-protocol.md): what a CAD host registers and the program calls.
#include <QString>

namespace cad::protocol {

// Every host owns one well-known name that begins with this prefix.
inline QString servicePrefix() { return QStringLiteral("org.tessaline.CadHost."); }

// True for a host's name: the prefix and one name element of letters,
// digits and underscores that does not start with a digit.
inline bool isHostName(const QString& name)
{
    if (!name.startsWith(servicePrefix()) || name.size() > 255)
        return false;
    const QStringView element = QStringView(name).mid(servicePrefix().size());
    if (element.isEmpty() || element.front().isDigit())
        return false;
    for (QChar c : element)
        if (!(c == u'_' || (c.unicode() < 128 && c.isLetterOrNumber())))
            return false;
    return true;
}

// The windows of a host.
inline QString hostPath() { return QStringLiteral("/org/tessaline/CadHost"); }
inline QString hostInterface() { return QStringLiteral("org.tessaline.CadHost1"); }

// The native insertion of a host that offers it, on the host's object.
inline QString insertInterface() { return QStringLiteral("org.tessaline.CadHost.Insert1"); }
inline QString insertMethod() { return QStringLiteral("InsertDrawing"); }
// The outcomes InsertDrawing answers.
inline QString outcomePlaced() { return QStringLiteral("placed"); }
inline QString outcomeCancelled() { return QStringLiteral("cancelled"); }
inline QString outcomeFailed() { return QStringLiteral("failed"); }
// The reason a host answers to an InsertDrawing while another one waits.
inline QString reasonBusy() { return QStringLiteral("busy"); }

// The automation objects of a host that has them.
inline QString applicationPath() { return QStringLiteral("/org/tessaline/CadHost/Application"); }
inline QString applicationInterface() { return QStringLiteral("org.tessaline.CadApplication1"); }
inline QString documentInterface() { return QStringLiteral("org.tessaline.CadDocument1"); }
inline QString modelSpaceInterface() { return QStringLiteral("org.tessaline.CadModelSpace1"); }
inline QString stateInterface() { return QStringLiteral("org.tessaline.CadState1"); }

// Keys of the map that WindowInfo answers.
inline QString keyTitle() { return QStringLiteral("title"); }
inline QString keyClassName() { return QStringLiteral("className"); }
inline QString keyEnabled() { return QStringLiteral("enabled"); }
inline QString keyMinimised() { return QStringLiteral("minimised"); }
inline QString keyForeground() { return QStringLiteral("foreground"); }
inline QString keyParent() { return QStringLiteral("parent"); }
inline QString keyFirstChild() { return QStringLiteral("firstChild"); }
inline QString keyNextSibling() { return QStringLiteral("nextSibling"); }

// The one key name the program presses and asks about.
inline QString escapeKey() { return QStringLiteral("Escape"); }

// The number (dwData) of a command-text copy-data packet.
constexpr unsigned kCommandCopyData = 1;

// A copy-data packet holds at most this many UTF-16 units of text (a buffer
// of 512 units with its terminating null).
constexpr int kCopyDataMaxUnits = 511;

// The window state "minimised" and "maximised" of the application object.
constexpr int kWindowStateMinimised = 2;
constexpr int kWindowStateMaximised = 3;

} // namespace cad::protocol
