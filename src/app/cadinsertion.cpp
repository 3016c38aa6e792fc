/*
 * Sends drawings and commands to a CAD program and loads an add-on into it, as three kinds of
 * asynchronous work that can run side by side. Each kind has one request; starting it yields a
 * stamp that the callbacks carry back, and an answer whose stamp matches nothing pending is
 * dropped. An insertion tries the automation CAD first, then a host; one already handed to a host
 * moves to m_placements when the next begins, so several can await their answers. Outcomes go out
 * through finished, and idle follows once started work has all ended.
 */
#include "cadinsertion.h"

#include "app/appinfo.h"
#include "cad/cadfiles.h"
#include "cad/cadprotocol.h"
#include "cad/commandtargets.h"
#include "cad/commandtext.h"
#include "cad/insertionsettingsdialog.h"
#include "cad/automationcad.h"
#include "cad/nativeinsertion.h"
#include "platform/filenames.h"
#include "platform/folders.h"

#include <QFileInfo>
#include <utility>
#include <QWidget>

CadInsertion::CadInsertion(QWidget* window)
    : QObject(window)
    , m_prompt(window)
    , m_targetCaption(QStringLiteral("ターゲットCAD"))
    , m_dialog(std::make_unique<InsertionSettingsDialog>())
    , m_hostAnswerLimitMs(cad::kNativeInsertTimeoutMs)
{
    // The name is read from m_settings when the signal arrives, so the dialog has to store the
    // edited settings before it emits confirmed.
    connect(m_dialog.get(), &InsertionSettingsDialog::confirmed, this,
            [this] { emit loadCaptionChanged(QStringLiteral("ロード ") + m_settings.lspName); });
    connect(m_dialog.get(), &QDialog::finished, this, [this] { emit settingsDialogClosed(); });
}

CadInsertion::~CadInsertion() = default;

bool CadInsertion::busy() const
{
    return m_insertion.running() || m_command.running() || m_load.running() || !m_placements.isEmpty();
}

cad::CadRequest& CadInsertion::request(Work work)
{
    switch (work) {
    case Work::Insertion:
        return m_insertion;
    case Work::Command:
        return m_command;
    case Work::Load:
        break;
    }
    // Load leaves the switch to end here, and so would a Work value added without its own case.
    return m_load;
}

// The request is finished and the flag cleared before any signal goes out: a slot that calls
// busy() or insert() then sees the work as ended.
void CadInsertion::conclude(Work work, quint64 stamp, const cad::CadOutcome& outcome)
{
    if (!request(work).finish(stamp))
        return;
    // Left set, the flag would make the next insert() move this finished job into m_placements.
    if (work == Work::Insertion)
        m_handedToHost = false;
    tellOutcome(work, outcome);
    emitIdleWhenDone();
}

// The host may answer while its insertion is still the current one or after a newer one replaced
// it. With A handed over and B started, A's stamp is no longer current, so its job is taken from
// m_placements and B goes on untouched.
void CadInsertion::concludePlacement(quint64 stamp, const cad::CadOutcome& outcome)
{
    if (m_insertion.isCurrent(stamp))
        return conclude(Work::Insertion, stamp, outcome);
    cad::CadJob* job = m_placements.take(stamp);
    if (!job)
        return;
    // Deleted later, as this call may come from within the job's own callback.
    job->deleteLater();
    tellOutcome(Work::Insertion, outcome);
    emitIdleWhenDone();
}

void CadInsertion::tellOutcome(Work work, const cad::CadOutcome& outcome)
{
    emit finished(work, outcome);
    if (outcome.text.isEmpty())
        return;
    if (work == Work::Insertion)
        emit status(outcome.text);
    else
        m_prompt.tell(appinfo::applicationTitle(), outcome.text);
}

// Checks busy() afresh, because a slot on finished may have started new work.
void CadInsertion::emitIdleWhenDone()
{
    if (!busy())
        emit idle();
}

// A missing file ends the call with no signal at all; otherwise the outcome arrives through
// conclude() or concludePlacement().
void CadInsertion::insert(const QString& drawingPath)
{
    using Kind = cad::CadOutcome::Kind;
    if (drawingPath.isEmpty() || !platform::fileExists(drawingPath))
        return;
    // A paste still waiting in the automation CAD is cancelled by the new
    // insertion; a host's answer still to come is awaited.
    if (m_handedToHost) {
        // The stamp is read before release() gives up the job, since the late answer looks the job
        // up by it.
        const quint64 handedOver = m_insertion.stamp();
        m_placements.insert(handedOver, m_insertion.release());
        m_handedToHost = false;
    }
    const quint64 stamp = m_insertion.start();
    cad::CadJob& job = m_insertion.job();
    cad::InsertDrawing(job, drawingPath, [this, &job, stamp, drawingPath](bool automationCad) {
        if (automationCad)
            return conclude(Work::Insertion, stamp, {Kind::Done, {}});
        cad::findInsertHost(job, [this, &job, stamp, drawingPath](const QString& host) {
            if (host.isEmpty())
                return conclude(Work::Insertion, stamp, {Kind::NoCad, cad::noCadText()});
            // Set before the call, so that an answer arriving at once finds the flag and clears
            // it.
            m_handedToHost = true;
            cad::insertDrawingNatively(job, host, drawingPath, m_hostAnswerLimitMs,
                                       [this, stamp](const cad::NativeInsertOutcome& outcome) {
                                           concludePlacement(stamp, cad::requestOutcomeOf(outcome));
                                       });
        });
    });
}

// Refusals after the first check are told through tellOutcome() without starting m_command, so a
// command still running is left alone.
void CadInsertion::insertByCommand(CommandItem item, const QString& drawingPath)
{
    using Kind = cad::CadOutcome::Kind;
    const QString function = item == CommandItem::Function1 ? m_settings.funcName1
        : item == CommandItem::Function2                    ? m_settings.funcName2
                                                            : QString();
    const cad::CommandTarget* target = cad::commandTargetOf(m_targetCaption);
    if (drawingPath.isEmpty() || !platform::fileExists(drawingPath) || !target)
        return;

    // A command is text: a name that is not UTF-8 goes as a link of its
    // display name to the same file, quoted or refused as any other path.
    const QString commandPath = platform::textPathOf(drawingPath);
    const auto command = commandPath.isEmpty()
        ? std::nullopt
        : cad::insertItemCommand(int(item), function, commandPath);
    // Reached when the file has no path usable as text and when insertItemCommand() refuses the
    // path or function.
    if (!command) {
        const QString name = platform::displayFileName(drawingPath);
        return tellOutcome(Work::Command, {Kind::Failed, cad::unsafePathMessage(name)});
    }
    const QString text = *command + QLatin1Char('\r');
    // The closing carriage return counts: a command of exactly kCopyDataMaxUnits units is one too
    // long.
    if (text.size() > cad::protocol::kCopyDataMaxUnits)
        return tellOutcome(Work::Command, {Kind::Failed, cad::commandTooLongMessage()});
    const quint64 stamp = m_command.start();
    // Copied, so that the late callback does not depend on the target pointer.
    const QString notFound = target->notFound;
    cad::typeCommand(m_command.job(), *target, text, [this, stamp, notFound](bool found) {
        conclude(Work::Command, stamp, found ? cad::CadOutcome{} : cad::CadOutcome{Kind::NoCad, notFound});
    });
}

void CadInsertion::chooseTarget(const QString& cadName)
{
    // insertByCommand() looks the target up by this whole caption, so its wording matters beyond
    // display.
    m_targetCaption = QStringLiteral("ターゲット = ") + cadName;
    emit targetCaptionChanged(m_targetCaption);
}

// A bare file name is taken from the program folder, a path as it is.
QString CadInsertion::addOnFile() const
{
    const QString& name = m_settings.lspName;
    return QFileInfo(name).fileName() == name ? platform::programFolder() + QLatin1Char('/') + name : name;
}

void CadInsertion::loadAddOn()
{
    using Kind = cad::CadOutcome::Kind;
    const QString file = addOnFile();
    if (!cad::isLoadableFile(file))
        return tellOutcome(Work::Load, {Kind::Failed, file + QStringLiteral(" が見つかりません．")});
    if (cad::loadRefusesPath(file))
        return tellOutcome(Work::Load, {Kind::Failed, cad::unsafePathMessage(file)});
    // Without the automation CAD, or when the CAD does not take the file,
    // nothing is said: the user sees the CAD.
    const quint64 stamp = m_load.start();
    cad::CadJob& job = m_load.job();
    cad::ConnectNanoCad(job, true, [this, &job, stamp, file](const std::optional<cad::CadApplication>& app) {
        // The empty text makes tellOutcome() emit finished without showing a message.
        if (!app)
            return conclude(Work::Load, stamp, {Kind::NoCad, {}});
        cad::LoadCadFile(job, *app, file, [this, stamp](bool loaded) {
            conclude(Work::Load, stamp, loaded ? cad::CadOutcome{} : cad::CadOutcome{Kind::Failed, {}});
        });
    });
}

void CadInsertion::editSettings()
{
    m_dialog->edit(&m_settings);
}

// Drops all work without emitting finished for it; idle is emitted only if something was pending,
// which has to be asked before the cancelling.
void CadInsertion::abandon()
{
    const bool wasBusy = busy();
    for (Work work : {Work::Insertion, Work::Command, Work::Load})
        request(work).cancel();
    m_handedToHost = false;
    // The map is emptied before its jobs are deleted, so that nothing run by their destructors can
    // find a dead job in it.
    qDeleteAll(std::exchange(m_placements, {}));
    if (wasBusy)
        emit idle();
}
