#pragma once
// The state of the stand-in CAD: its windows, its drawing (a count of
// objects), the running command and the log of every call received.
#include <QFile>
#include <QJsonArray>
#include <QList>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

// How the host misbehaves, to try the program against a faulty CAD.
enum class SimFault { None, Slow, Garbage, Vanish };

// What becomes of a paste waiting for its placement. Between: placed at the
// moment the program asks about the Escape key, between its look at the
// count and its look at the command state.
enum class SimPlacement { Hold, Place, Cancel, Between };

// The placement named on the command line or by SetPlacement (hold for an
// unknown name).
SimPlacement simPlacementNamed(const QString& name);

// How the host answers a native insertion (InsertDrawing): held until Place,
// Cancel or Fail of the control object (or the window's buttons), or
// answered by itself after the insertion delay.
enum class SimInsertion { Hold, Placed, Cancelled, Failed };
SimInsertion simInsertionNamed(const QString& name);

struct SimWindow {
    quint32 id = 0;
    QString title;
    QString className;
    quint32 parent = 0;
    quint32 firstChild = 0;
    quint32 nextSibling = 0;
};

class SimHost : public QObject {
    Q_OBJECT
public:
    // host: nanocad, autocad, bricscad, ijcad, ijcad-intelli or native (a
    // CAD of its own that offers only the native insertion).
    static bool knownHost(const QString& host);
    SimHost(const QString& host, const QString& logPath, QObject* parent = nullptr);

    const QString& host() const { return m_host; }
    bool hasAutomation() const { return m_host == QLatin1String("nanocad"); }
    // Whether the host object offers org.tessaline.CadHost.Insert1.
    bool offersInsert() const { return m_host == QLatin1String("native") || insertOffered; }
    const QList<SimWindow>& windows() const { return m_windows; }
    const SimWindow* window(quint32 id) const;
    QList<uint> topLevelWindows() const;
    QString mainTitle() const { return m_windows.first().title; }

    // The main window's state (children are always enabled, shown, behind).
    bool enabled = true;
    bool minimised = false;
    bool foreground = false;
    bool activatable = true;
    bool escapeHeld = false;
    int windowState = 1;  // 1 normal, 2 minimised, 3 maximised
    int count = 0;
    bool placing = false;
    bool placementArmed = false;  // placed or cancelled by itself once the program waits
    SimPlacement placement = SimPlacement::Hold;
    SimFault fault = SimFault::None;
    int delayMs = 0;  // every call is answered this long after it came
    bool insertOffered = false;  // Insert1 on a host of another kind too
    SimInsertion insertion = SimInsertion::Placed;
    QString insertReason;        // the reason of a failed insertion
    int insertDelayMs = 300;     // an answer by itself comes this long after the call

    // A native insertion: answered later, by itself or by the control object.
    // False (and nothing is kept) while another one waits.
    bool beginInsertion(const QDBusConnection& connection, const QDBusMessage& call, const QString& path);
    bool insertionPending() const { return m_insertCall.type() == QDBusMessage::MethodCallMessage; }
    // Answers the waiting insertion (nothing when none waits).
    void answerInsertion(SimInsertion outcome, const QString& reason = QString());

    // Records a call: one JSON line in the log file and the window.
    void log(const QString& call, const QJsonArray& args);

    // The command texts of the automation CAD.
    void runCommand(const QString& text);
    // The program asked whether a command runs: a paste waiting for its
    // placement is placed or cancelled (by --placement) 0.3 s later.
    void askedWhetherIdle();
    // The program asked about the Escape key.
    void askedForEscape();
    void place();
    void cancelPlacement();

signals:
    void received(const QString& line);
    void changed();

private:
    void addWindow(quint32 id, const QString& title, const QString& className, quint32 parent,
                   quint32 firstChild, quint32 nextSibling);

    QString m_host;
    QFile m_log;
    QDBusConnection m_insertConnection{QString()};
    QDBusMessage m_insertCall;
    QString m_insertPath;
    int m_insertGeneration = 0;  // which insertion an answer by itself is for
    QList<SimWindow> m_windows;
};
