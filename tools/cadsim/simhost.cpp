/*
 * Holds the state of the simulated CAD and moves it along as calls come in. A paste command sets
 * placing, and the paste ends through place or cancelPlacement, called by hand, by a timer after
 * the idle question, or at the Escape question. A native insertion keeps its D-Bus call and is
 * answered later by answerInsertion, which ends the waiting. Both ways change the same object
 * count when something is placed. Signals tell listeners about new log lines and changed state.
 */
#include "simhost.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// Shared by the AutoCAD drawing window, the IJCAD main window and the IJCAD command-line pane, so
// on IJCAD the class name alone does not tell the main window from the pane; title and parent do.
const char* const kMfcFrame = "Afx:00400000:8:00010003:00000000:00000000";

} // namespace

SimPlacement simPlacementNamed(const QString& name)
{
    return name == QLatin1String("place")     ? SimPlacement::Place
         : name == QLatin1String("cancel")  ? SimPlacement::Cancel
         : name == QLatin1String("between") ? SimPlacement::Between
                                             : SimPlacement::Hold;
}

SimInsertion simInsertionNamed(const QString& name)
{
    return name == QLatin1String("placed")    ? SimInsertion::Placed
         : name == QLatin1String("cancelled") ? SimInsertion::Cancelled
         : name == QLatin1String("failed")    ? SimInsertion::Failed
                                              : SimInsertion::Hold;
}

bool SimHost::knownHost(const QString& host)
{
    static const QStringList hosts{"nanocad", "autocad", "bricscad", "ijcad", "ijcad-intelli", "native"};
    return hosts.contains(host);
}

SimHost::SimHost(const QString& host, const QString& logPath, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_log(logPath)
{
    if (!logPath.isEmpty())
        m_log.open(QIODevice::WriteOnly | QIODevice::Append);
    const QString frame = QLatin1String(kMfcFrame);
    if (host == QLatin1String("nanocad")) {
        addWindow(1, QStringLiteral("nanoCAD 5"), QStringLiteral("nanoCADMainFrame"), 0, 0, 2);
        addWindow(2, QStringLiteral("nanoCAD ツールパレット"), QStringLiteral("nanoCADPalette"), 0, 0, 0);
    } else if (host == QLatin1String("autocad")) {
        addWindow(1, QStringLiteral("AutoCAD"), QStringLiteral("AcadSplash"), 0, 0, 2);
        addWindow(2, QStringLiteral("AutoCAD 2024 - [Drawing1.dwg]"), frame, 0, 0, 0);
    } else if (host == QLatin1String("native")) {
        addWindow(1, QStringLiteral("cadsim - [Drawing1.dxf]"), QStringLiteral("CadSimMainWindow"), 0, 0, 0);
    } else if (host == QLatin1String("bricscad")) {
        addWindow(1, QStringLiteral("BricsCAD V23 - [Drawing1.dwg]"), QStringLiteral("BricscadMainWindow"), 0,
                  0, 0);
    } else {
        // Only the two IJCAD kinds get here, provided the caller has checked the name with
        // knownHost. Any other name would also be given the IJCAD windows.
        const bool intelli = host == QLatin1String("ijcad-intelli");
        addWindow(1, intelli ? QStringLiteral("IJCAD 2023 Intelli - [Drawing1.dwg]")
                             : QStringLiteral("IJCAD 2023 - [Drawing1.dwg]"),
                  frame, 0, 10, 0);
        // Main window > status bar, command-line pane > frame, bar > edit.
        addWindow(10, QStringLiteral("ステータス"), QStringLiteral("Afx:statusbar"), 1, 0, 11);
        addWindow(11, QStringLiteral("コマンド ライン"), frame, 1, 12, 0);
        addWindow(12, QString(), QStringLiteral("Afx:frame"), 11, 0, 13);
        addWindow(13, QString(), QStringLiteral("Afx:bar"), 11, 14, 0);
        addWindow(14, QString(), QStringLiteral("Edit"), 13, 0, 0);
    }
}

void SimHost::addWindow(quint32 id, const QString& title, const QString& className, quint32 parent,
                        quint32 firstChild, quint32 nextSibling)
{
    // The links are window ids, with 0 for none. In IJCAD the edit field is reached from 1 by
    // first child 10, sibling 11, child 12, sibling 13 and child 14, so a changed id must be
    // changed in its neighbours too.
    m_windows.append({id, title, className, parent, firstChild, nextSibling});
}

const SimWindow* SimHost::window(quint32 id) const
{
    // The pointer refers into m_windows, which is filled only in the constructor, so it stays
    // valid as long as the host lives.
    for (const SimWindow& w : m_windows)
        if (w.id == id)
            return &w;
    return nullptr;
}

QList<uint> SimHost::topLevelWindows() const
{
    QList<uint> ids;
    for (const SimWindow& w : m_windows)
        if (w.parent == 0)
            ids.append(w.id);
    return ids;
}

void SimHost::log(const QString& call, const QJsonArray& args)
{
    // Compact form keeps the entry on one line, for example {"args":[1],"call":"Restore"}. The
    // flush below lets another process read the entry while this one is still running.
    const QJsonObject entry{{QStringLiteral("call"), call}, {QStringLiteral("args"), args}};
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    if (m_log.isOpen()) {
        m_log.write(line + '\n');
        m_log.flush();
    }
    emit received(QString::fromUtf8(line));
    emit changed();
}

void SimHost::runCommand(const QString& text)
{
    const QString command = text.trimmed().toLower();
    // Case and surrounding blanks do not matter, and whatever follows the first word is ignored: "
    // ERASE L" with a count of 3 leaves 2. The count never drops below 0 here.
    if (command.startsWith(QLatin1String("erase")) && count > 0) {
        --count;
    } else if (command.startsWith(QLatin1String("pasteclip"))) {
        placing = true;
        placementArmed = placement != SimPlacement::Hold;
    }
    emit changed();
}

void SimHost::askedWhetherIdle()
{
    // A user places the paste once the program waits for it, not before.
    if (!placing || !placementArmed || placement == SimPlacement::Between)
        return;
    // Disarmed before the timer starts, so a program that asks repeatedly during the 300 ms starts
    // one timer, not one for each question.
    placementArmed = false;
    QTimer::singleShot(300, this, placement == SimPlacement::Place ? &SimHost::place : &SimHost::cancelPlacement);
}

void SimHost::askedForEscape()
{
    if (!placing || !placementArmed || placement != SimPlacement::Between)
        return;
    placementArmed = false;
    // Placed directly, without a timer, so the count has already grown when the answer about the
    // key goes out.
    place();
}

bool SimHost::beginInsertion(const QDBusConnection& connection, const QDBusMessage& call, const QString& path)
{
    if (insertionPending())
        return false;
    m_insertConnection = connection;
    m_insertCall = call;
    m_insertPath = path;
    emit changed();
    if (insertion != SimInsertion::Hold) {
        // Each timer remembers its own number, and answerInsertion raises the number again. If
        // insertion 1 is answered by hand, the number becomes 2 and the next timed insertion takes
        // 3, so the old timer finds 1 unequal to 3 and leaves the newer insertion alone.
        const int waiting = ++m_insertGeneration;
        QTimer::singleShot(insertDelayMs, this, [this, waiting] {
            if (m_insertGeneration == waiting)
                answerInsertion(insertion, insertReason);
        });
    }
    return true;
}

void SimHost::answerInsertion(SimInsertion outcome, const QString& reason)
{
    if (!insertionPending())
        return;
    QString answer = QStringLiteral("failed");
    QString why = reason;
    // A file that does not exist turns a placement into "failed" with a reason, and the count
    // stays as it was.
    if (outcome == SimInsertion::Placed && !QFile::exists(m_insertPath)) {
        why = QStringLiteral("cannot read ") + m_insertPath;
    } else if (outcome == SimInsertion::Placed) {
        answer = QStringLiteral("placed");
        why.clear();
        ++count;
    } else if (outcome == SimInsertion::Cancelled) {
        answer = QStringLiteral("cancelled");
    } else if (why.isEmpty()) {
        why = QStringLiteral("cannot insert");
    }
    m_insertConnection.send(m_insertCall.createReply({answer, why}));
    // An empty message is not a method call, so insertionPending turns false. This comes before
    // log, whose signals let listeners look at the state.
    m_insertCall = QDBusMessage();
    ++m_insertGeneration;
    log(QStringLiteral("Answered"), {answer, why});
}

void SimHost::place()
{
    // A waiting native insertion goes before a paste: if both wait, the first call answers the
    // insertion and a second one finishes the paste.
    if (insertionPending())
        return answerInsertion(SimInsertion::Placed);
    if (!placing)
        return;
    placing = false;
    ++count;
    log(QStringLiteral("Placed"), {});
}

void SimHost::cancelPlacement()
{
    if (insertionPending())
        return answerInsertion(SimInsertion::Cancelled);
    if (!placing)
        return;
    placing = false;
    log(QStringLiteral("Cancelled"), {});
}
