#pragma once
// The bus side of the LibreCAD host: its names and, only when the tests ask
// for it, a read-back of the drawing (the protocol's own interfaces are on
// HostObject, hostobject.h). Every call is handed to the host in LibreCAD's
// own thread and answered without waiting there.
#include <QDBusVirtualObject>

class LibreCadHost;

namespace hostbus {
inline QString servicePrefix() { return QStringLiteral("org.tessaline.CadHost."); }
inline QString hostPath() { return QStringLiteral("/org/tessaline/CadHost"); }
inline QString failedError() { return QStringLiteral("org.tessaline.CadHost1.Error.Failed"); }
// Test-only read-back, registered when TESSALINE_LIBRECAD_TEST=1 is set for
// LibreCAD; no part of the protocol.
inline QString testPath() { return QStringLiteral("/org/tessaline/LibreCadTest"); }
inline QString testInterface() { return QStringLiteral("org.tessaline.LibreCadTest1"); }
}  // namespace hostbus

class HostBusObject : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit HostBusObject(LibreCadHost* host, QObject* parent = nullptr);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void dispatch(const QDBusMessage& message, const QDBusConnection& connection);
    void dispatchTest(const QDBusMessage& message, const QDBusConnection& connection);

    LibreCadHost* m_host;
};
