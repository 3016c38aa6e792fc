#include "hostobject.h"

#include "cadhost1adaptor.h"
#include "hostbus.h"
#include "insert1adaptor.h"
#include "librecadhost.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>

namespace {

// The one window this host describes: LibreCAD's main window.
constexpr uint mainWindowNumber = 1;

// The window title as LibreCAD shows it (its "[*]" mark filled in).
QString shownTitle(const QWidget* w)
{
    QString title = w->windowTitle();
    title.replace(QStringLiteral("[*]"), w->isWindowModified() ? QStringLiteral("*") : QString());
    return title;
}

}  // namespace

HostObject::HostObject(LibreCadHost* host) : QObject(host), m_host(host)
{
    new CadHost1Adaptor(this);
    new Insert1Adaptor(this);
}

bool HostObject::known(uint window)
{
    if (m_host->mainWindow() && window == mainWindowNumber)
        return true;
    sendErrorReply(hostbus::failedError(), QStringLiteral("no such window"));
    return false;
}

QList<uint> HostObject::TopLevelWindows()
{
    QList<uint> list;
    if (m_host->mainWindow())
        list.append(mainWindowNumber);
    return list;
}

QVariantMap HostObject::WindowInfo(uint window)
{
    if (!known(window))
        return {};
    const QMainWindow* main = m_host->mainWindow();
    // A window behind a dialog that holds the whole program takes no input,
    // as Windows disables the owner of a modal dialog.
    const bool enabled = main->isEnabled() && !QApplication::activeModalWidget();
    return {{QStringLiteral("title"), shownTitle(main)},
            // Qt 5 programs register this class on Windows.
            {QStringLiteral("className"), QStringLiteral("Qt5QWindowIcon")},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("minimised"), main->isMinimized()},
            {QStringLiteral("foreground"), main->isActiveWindow()},
            {QStringLiteral("parent"), 0u},
            {QStringLiteral("firstChild"), 0u},
            {QStringLiteral("nextSibling"), 0u}};
}

bool HostObject::Restore(uint window)
{
    if (!known(window))
        return false;
    QMainWindow* main = m_host->mainWindow();
    if (main->isMinimized())
        main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
    main->show();
    return true;
}

bool HostObject::Activate(uint window)
{
    if (!known(window))
        return false;
    QMainWindow* main = m_host->mainWindow();
    // The window manager has the last word; refused only when the window
    // cannot take the keyboard at all.
    const bool possible = main->isVisible() && !main->isMinimized() && main->isEnabled();
    if (possible) {
        main->raise();
        main->activateWindow();
    }
    return possible;
}

// LibreCAD takes no command texts or keys from outside: nothing is typed.
bool HostObject::CopyData(uint window, uint, const QString&)
{
    known(window);
    return false;
}

bool HostObject::Char(uint window, ushort)
{
    known(window);
    return false;
}

bool HostObject::Key(uint window, const QString&, bool)
{
    known(window);
    return false;
}

bool HostObject::KeyState(const QString&)
{
    return false;
}

QString HostObject::InsertDrawing(const QByteArray& path, QString&)
{
    // The host answers the call itself, now or once the user is done.
    setDelayedReply(true);
    // A Linux file name is bytes: decoded as Qt decodes file names.
    m_host->insertDrawing(message(), connection(), QFile::decodeName(path));
    return {};
}
