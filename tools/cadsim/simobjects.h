#pragma once
// The stand-in CAD's objects on the bus: its windows, the automation objects
// (application, document, model space, command state) and a control object
// through which tests and the window finish a paste or change the state.
#include "simhost.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QVariantMap>

// Common ground: the host, and the faults every call is subject to.
class SimObject : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit SimObject(SimHost* host) : QObject(host), m_host(host) {}

protected:
    // Applies the host's fault to the call being answered (command: a call
    // that carries a command text or inserts): sleeps, exits, or answers with
    // a value of the wrong type. True when the call has been answered already.
    bool misbehave(bool command);
    // Answers the call with an error.
    void fail(const QString& text);

    SimHost* m_host;
};

class SimWindows : public SimObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tessaline.CadHost1")
public:
    using SimObject::SimObject;
    // org.tessaline.CadHost.Insert1, called through its adaptor (generated
    // from docs/dbus): answers late, or at once "failed"/"busy" while another
    // insertion waits.
    QString InsertDrawing(const QByteArray& path, QString& reason);
public slots:
    QList<uint> TopLevelWindows();
    QVariantMap WindowInfo(uint window);
    bool Restore(uint window);
    bool Activate(uint window);
    bool CopyData(uint window, uint number, const QString& text);
    bool Char(uint window, ushort unit);
    bool Key(uint window, const QString& key, bool down);
    bool KeyState(const QString& key);
private:
    bool known(uint window);
};

class SimApplication : public SimObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tessaline.CadApplication1")
public:
    using SimObject::SimObject;
public slots:
    QDBusObjectPath ActiveDocument();
    int WindowState();
    void SetWindowState(int state);
    uint MainWindow();
    void RunCommand(const QString& text);
};

class SimDocument : public SimObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tessaline.CadDocument1")
public:
    using SimObject::SimObject;
public slots:
    QDBusObjectPath ModelSpace();
    void SendCommand(const QString& text);
    QDBusObjectPath State();
};

class SimModelSpace : public SimObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tessaline.CadModelSpace1")
public:
    using SimObject::SimObject;
public slots:
    int Count();
    QDBusObjectPath InsertBlock(const QList<double>& point, const QString& fileName, double xScale,
                                double yScale, double zScale, double rotation);
};

class SimState : public SimObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tessaline.CadState1")
public:
    using SimObject::SimObject;
public slots:
    bool IsQuiescent();
};

class SimControl : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tessaline.CadSim1")
public:
    explicit SimControl(SimHost* host) : QObject(host), m_host(host) {}
public slots:
    // "hold" (wait for Place or Cancel), "place" or "cancel" a paste at once.
    void SetPlacement(const QString& mode);
    void Place();
    void Cancel();
    // Answers a waiting native insertion "failed" with the reason.
    void Fail(const QString& reason);
    void SetMinimised(bool on);
    void SetEnabled(bool on);
    void SetActivatable(bool on);
    void SetForeground(bool on);
    void SetEscapeHeld(bool on);
    int ObjectCount();
private:
    SimHost* m_host;
};

// Object paths of the automation objects.
QString simDocumentPath();
QString simModelSpacePath();
QString simStatePath();

// Registers every object of host on the session bus and claims its name;
// the name, or empty on failure.
QString registerSimHost(SimHost* host);
