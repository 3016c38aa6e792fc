#pragma once
// The host object of the CAD host protocol on /org/tessaline/CadHost: the
// windows (org.tessaline.CadHost1) and the native insertion
// (org.tessaline.CadHost.Insert1). Its D-Bus adaptors are generated at build
// time from the protocol's descriptions in docs/dbus, so the interfaces it
// exports are the described ones; these slots are what the adaptors call.
// QtDBus delivers every call in LibreCAD's own thread; nothing here waits.
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QVariantMap>

class LibreCadHost;

class HostObject : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit HostObject(LibreCadHost* host);

    // org.tessaline.CadHost1: LibreCAD's main window is window 1.
    QList<uint> TopLevelWindows();
    QVariantMap WindowInfo(uint window);
    bool Restore(uint window);
    bool Activate(uint window);
    bool CopyData(uint window, uint number, const QString& text);
    bool Char(uint window, ushort unit);
    bool Key(uint window, const QString& key, bool down);
    bool KeyState(const QString& key);

    // org.tessaline.CadHost.Insert1: answered late by the host.
    QString InsertDrawing(const QByteArray& path, QString& reason);

private:
    // True for the main window; else answers the call with an error.
    bool known(uint window);

    LibreCadHost* m_host;
};
