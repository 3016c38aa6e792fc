/*
 * Answers D-Bus calls by reading or changing the one SimHost that all the objects share. The CAD
 * calls first pass through misbehave, which may delay them or answer them itself; when it returns
 * true the method must return without touching the host. Calls that name a window then have its id
 * checked, and those that act on the CAD are logged. The control object skips the faults, so a
 * test can steer the host even while it misbehaves. registerSimHost creates the objects, exports
 * them and claims the bus name last.
 */
#include "simobjects.h"

#include "cad/cadprotocol.h"
#include "insertadaptor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QThread>
#include <cstdlib>

namespace p = cad::protocol;

// The document, model space and state paths are built on one another, so a change to the
// application path carries through to the registration and to the paths handed to callers.
QString simDocumentPath() { return p::applicationPath() + QStringLiteral("/Document1"); }
QString simModelSpacePath() { return simDocumentPath() + QStringLiteral("/ModelSpace"); }
QString simStatePath() { return simDocumentPath() + QStringLiteral("/State"); }

bool SimObject::misbehave(bool command)
{
    // A CAD that takes its time over every call (the window of the program
    // must stay usable meanwhile).
    if (m_host->delayMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_host->delayMs));
    // The fault comes on top of the delay: with a delay of 200 ms, Slow answers after 5.2 s. Both
    // sleep in the thread that runs the event loop, so later calls and the window wait as well.
    switch (m_host->fault) {
    case SimFault::None:
        return false;
    case SimFault::Slow:
        QThread::sleep(5);
        return false;
    case SimFault::Garbage:
        // Turns off the reply that would be made from the method's return value. Without it the
        // caller would be sent a second answer after the string.
        setDelayedReply(true);
        connection().send(message().createReply(QVariant(QStringLiteral("garbage"))));
        return true;
    case SimFault::Vanish:
        // Found and connected to as a CAD, gone in the middle of the first
        // command or insertion.
        if (command)
            std::_Exit(0);
        // Calls without a command still work, so a client can find the windows and connect before
        // the process ends. The fatal call is not logged, because the callers log only after
        // misbehave.
        return false;
    }
    return false;
}

void SimObject::fail(const QString& text)
{
    // sendErrorReply also marks the reply as delayed, so the value the method returns afterwards
    // is not sent.
    sendErrorReply(QStringLiteral("org.tessaline.CadHost1.Error.Failed"), text);
}

bool SimWindows::known(uint window)
{
    if (m_host->window(window))
        return true;
    fail(QStringLiteral("no such window"));
    return false;
}

QList<uint> SimWindows::TopLevelWindows()
{
    if (misbehave(false))
        return {};
    return m_host->topLevelWindows();
}

QVariantMap SimWindows::WindowInfo(uint window)
{
    // The order matters: when misbehave has already answered, known is not run and cannot send an
    // error as a second reply. Past this line the window lookup cannot give null.
    if (misbehave(false) || !known(window))
        return {};
    const SimWindow* w = m_host->window(window);
    const bool main = w->id == 1;
    return {{p::keyTitle(), w->title},
            {p::keyClassName(), w->className},
            {p::keyEnabled(), main ? m_host->enabled : true},
            {p::keyMinimised(), main && m_host->minimised},
            {p::keyForeground(), main && m_host->foreground},
            {p::keyParent(), w->parent},
            {p::keyFirstChild(), w->firstChild},
            {p::keyNextSibling(), w->nextSibling}};
}

bool SimWindows::Restore(uint window)
{
    if (misbehave(false) || !known(window))
        return false;
    m_host->log(QStringLiteral("Restore"), {qint64(window)});
    if (window == 1) {
        m_host->minimised = false;
        // A maximised window also becomes normal here, since state 3 is overwritten with 1.
        m_host->windowState = 1;
    }
    return true;
}

bool SimWindows::Activate(uint window)
{
    if (misbehave(false) || !known(window))
        return false;
    m_host->log(QStringLiteral("Activate"), {qint64(window)});
    if (window == 1 && m_host->activatable)
        m_host->foreground = true;
    // With activation switched off the call is still logged, but it answers false and leaves the
    // foreground flag alone.
    return m_host->activatable;
}

bool SimWindows::CopyData(uint window, uint number, const QString& text)
{
    if (misbehave(true) || !known(window))
        return false;
    m_host->log(QStringLiteral("CopyData"), {qint64(window), qint64(number), text});
    // An overlong text is logged in full and then refused. The length is counted in UTF-16 units,
    // and a text of exactly the limit is accepted.
    return text.size() <= p::kCopyDataMaxUnits;
}

bool SimWindows::Char(uint window, ushort unit)
{
    if (misbehave(true) || !known(window))
        return false;
    m_host->log(QStringLiteral("Char"), {qint64(window), m_host->window(window)->className, int(unit)});
    return true;
}

bool SimWindows::Key(uint window, const QString& key, bool down)
{
    if (misbehave(false) || !known(window))
        return false;
    m_host->log(QStringLiteral("Key"), {qint64(window), key, down});
    return true;
}

bool SimWindows::KeyState(const QString& key)
{
    if (misbehave(false))
        return false;
    // Runs before the answer is made, because in the Between mode it finishes the paste at this
    // very moment: the next Count includes the new object and the next IsQuiescent gives true.
    m_host->askedForEscape();
    return key == p::escapeKey() && m_host->escapeHeld;
}

QString SimWindows::InsertDrawing(const QByteArray& path, QString& reason)
{
    if (misbehave(true))
        return {};
    const QString file = QFile::decodeName(path);
    m_host->log(QStringLiteral("InsertDrawing"), {file});
    // Checked before the reply is delayed, so "failed" and the busy reason go back at once as
    // ordinary return values and the insertion already waiting is undisturbed.
    if (m_host->insertionPending()) {
        reason = p::reasonBusy();
        return p::outcomeFailed();
    }
    // The empty string returned below is not sent. The host keeps the connection and the message,
    // which are available only while this call is handled, and replies through them in
    // answerInsertion.
    setDelayedReply(true);
    m_host->beginInsertion(connection(), message(), file);
    return {};
}

QDBusObjectPath SimApplication::ActiveDocument()
{
    if (misbehave(false))
        return {};
    return QDBusObjectPath(simDocumentPath());
}

int SimApplication::WindowState()
{
    if (misbehave(false))
        return 0;
    // The minimised flag hides windowState without changing it: a window maximised as 3 and then
    // minimised through the control object reports 3 again once the flag is cleared.
    return m_host->minimised ? p::kWindowStateMinimised : m_host->windowState;
}

void SimApplication::SetWindowState(int state)
{
    if (misbehave(false))
        return;
    m_host->log(QStringLiteral("SetWindowState"), {state});
    m_host->windowState = state;
    // Keeps the flag in step with the number, since WindowState and WindowInfo look at the flag.
    // Setting any other state therefore also ends the minimised state.
    m_host->minimised = state == p::kWindowStateMinimised;
    emit m_host->changed();
}

uint SimApplication::MainWindow()
{
    if (misbehave(false))
        return 0;
    // The same id that WindowInfo, Restore and Activate treat as the main window.
    return 1;
}

void SimApplication::RunCommand(const QString& text)
{
    if (misbehave(true))
        return;
    m_host->log(QStringLiteral("RunCommand"), {text});
    m_host->runCommand(text);
}

QDBusObjectPath SimDocument::ModelSpace()
{
    if (misbehave(false))
        return {};
    return QDBusObjectPath(simModelSpacePath());
}

void SimDocument::SendCommand(const QString& text)
{
    if (misbehave(true))
        return;
    m_host->log(QStringLiteral("SendCommand"), {text});
    m_host->runCommand(text);
}

QDBusObjectPath SimDocument::State()
{
    if (misbehave(false))
        return {};
    return QDBusObjectPath(simStatePath());
}

int SimModelSpace::Count()
{
    if (misbehave(false))
        return 0;
    return m_host->count;
}

QDBusObjectPath SimModelSpace::InsertBlock(const QList<double>& point, const QString& fileName,
                                           double xScale, double yScale, double zScale, double rotation)
{
    if (misbehave(true))
        return {};
    QJsonArray at;
    for (double v : point)
        at.append(v);
    m_host->log(QStringLiteral("InsertBlock"), {at, fileName, xScale, yScale, zScale, rotation});
    // Tested after logging, so a refused insertion also appears in the log. The point needs
    // exactly three coordinates, and the file must exist where this process can see it.
    if (point.size() != 3 || !QFile::exists(fileName)) {
        fail(QStringLiteral("cannot insert ") + fileName);
        return {};
    }
    // Raised before the path is built from it, so the first block in an empty drawing is Block1.
    ++m_host->count;
    emit m_host->changed();
    return QDBusObjectPath(simModelSpacePath() + QStringLiteral("/Block%1").arg(m_host->count));
}

bool SimState::IsQuiescent()
{
    if (misbehave(false))
        return false;
    // Taken before the host hears of the question. The host ends an armed paste 300 ms later, so
    // this call still answers false and a later one answers true.
    const bool idle = !m_host->placing;
    m_host->askedWhetherIdle();
    return idle;
}

void SimControl::SetPlacement(const QString& mode)
{
    // Affects pastes started from now on. One already waiting under hold was not armed when it
    // began, so it still needs Place or Cancel.
    m_host->placement = simPlacementNamed(mode);
}

void SimControl::Place() { m_host->place(); }
void SimControl::Cancel() { m_host->cancelPlacement(); }
void SimControl::Fail(const QString& reason) { m_host->answerInsertion(SimInsertion::Failed, reason); }

void SimControl::SetMinimised(bool on)
{
    m_host->minimised = on;
    // Minimising takes the window out of the foreground. Restoring does not bring it back; that
    // takes Activate or SetForeground.
    if (on)
        m_host->foreground = false;
    emit m_host->changed();
}

void SimControl::SetEnabled(bool on) { m_host->enabled = on; emit m_host->changed(); }
void SimControl::SetActivatable(bool on) { m_host->activatable = on; }
void SimControl::SetForeground(bool on) { m_host->foreground = on; emit m_host->changed(); }
void SimControl::SetEscapeHeld(bool on) { m_host->escapeHeld = on; }
int SimControl::ObjectCount() { return m_host->count; }

QString registerSimHost(SimHost* host)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {};
    const auto exported = QDBusConnection::ExportAllSlots;
    auto* windows = new SimWindows(host);
    // The adaptor has to exist before its parent is registered with ExportAdaptors. InsertDrawing
    // is not a slot, so exporting the slots does not offer it, and a host without the adaptor has
    // no native insertion on the bus.
    if (host->offersInsert())
        new InsertAdaptor(windows);
    bool ok = bus.registerObject(p::hostPath(), windows, exported | QDBusConnection::ExportAdaptors)
        && bus.registerObject(QStringLiteral("/org/tessaline/CadSim"), new SimControl(host), exported);
    // After a failure, the remaining registrations are skipped and ok stays false. The objects
    // belong to host through their parent and are deleted with it.
    if (host->hasAutomation())
        ok = ok && bus.registerObject(p::applicationPath(), new SimApplication(host), exported)
            && bus.registerObject(simDocumentPath(), new SimDocument(host), exported)
            && bus.registerObject(simModelSpacePath(), new SimModelSpace(host), exported)
            && bus.registerObject(simStatePath(), new SimState(host), exported);
    QString suffix = host->host();
    suffix.replace(QLatin1Char('-'), QLatin1Char('_'));
    // The process id keeps several simulators apart on one bus: ijcad-intelli with process 4711
    // ends in cadsim_ijcad_intelli_p4711.
    const QString name = p::servicePrefix() + QStringLiteral("cadsim_%1_p%2").arg(suffix).arg(QCoreApplication::applicationPid());
    // The name is claimed only after all objects are registered, so a client that sees it appear
    // can call them straight away.
    if (!ok || !bus.registerService(name))
        return {};
    return name;
}
