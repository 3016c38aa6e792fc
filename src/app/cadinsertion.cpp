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
#include <QWidget>

CadInsertion::CadInsertion(QWidget* window)
    : QObject(window)
    , m_prompt(window)
    , m_targetCaption(QStringLiteral("ターゲットCAD"))
    , m_dialog(std::make_unique<InsertionSettingsDialog>())
{
    connect(m_dialog.get(), &InsertionSettingsDialog::confirmed, this,
            [this] { emit loadCaptionChanged(QStringLiteral("ロード ") + m_settings.lspName); });
    connect(m_dialog.get(), &QDialog::finished, this, [this] { emit settingsDialogClosed(); });
}

CadInsertion::~CadInsertion()
{
    for (cad::CadJob* job : std::as_const(m_jobs))
        delete job;
}

cad::CadJob* CadInsertion::startJob()
{
    auto* job = new cad::CadJob(this);
    m_jobs.insert(job);
    return job;
}

// The job's last step ran (this is called from inside it).
void CadInsertion::endJob(cad::CadJob* job)
{
    if (!m_jobs.remove(job))
        return;
    if (m_insertion == job)
        m_insertion = nullptr;
    m_hostWaits.remove(job);
    job->deleteLater();
    if (m_jobs.isEmpty())
        emit idle();
}

// Drops a job from outside it: its answers and waits still to come go with it.
void CadInsertion::dropJob(cad::CadJob* job)
{
    if (!m_jobs.remove(job))
        return;
    if (m_insertion == job)
        m_insertion = nullptr;
    m_hostWaits.remove(job);
    delete job;
}

void CadInsertion::inform(const QString& text)
{
    m_prompt.tell(appinfo::applicationTitle(), text);
}

void CadInsertion::insert(const QString& drawingPath)
{
    if (drawingPath.isEmpty() || !platform::fileExists(drawingPath))
        return;
    // A paste still waiting in the automation CAD is cancelled by the new
    // insertion; a host's answer still to come is awaited.
    if (m_insertion && !m_hostWaits.contains(m_insertion))
        dropJob(m_insertion);
    cad::CadJob* job = startJob();
    m_insertion = job;
    cad::InsertDrawing(*job, drawingPath, [this, job, drawingPath](bool automationCad) {
        if (automationCad)
            return endJob(job);
        cad::findInsertHost(*job, [this, job, drawingPath](const QString& host) {
            if (host.isEmpty()) {
                endJob(job);
                emit status(cad::noCadText());
                return;
            }
            m_hostWaits.insert(job);
            cad::insertDrawingNatively(*job, host, drawingPath, [this, job](const cad::NativeInsertOutcome& outcome) {
                endJob(job);
                emit status(cad::nativeOutcomeText(outcome));
            });
        });
    });
}

void CadInsertion::insertByCommand(CommandItem item, const QString& drawingPath)
{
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
    if (!command) {
        inform(cad::unsafePathMessage(platform::displayFileName(drawingPath)));
        return;
    }
    const QString text = *command + QLatin1Char('\r');
    if (text.size() > cad::protocol::kCopyDataMaxUnits) {
        inform(cad::commandTooLongMessage());
        return;
    }
    cad::CadJob* job = startJob();
    const QString notFound = target->notFound;
    cad::typeCommand(*job, *target, text, [this, job, notFound](bool found) {
        endJob(job);
        if (!found)
            inform(notFound);
    });
}

void CadInsertion::chooseTarget(const QString& cadName)
{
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
    const QString file = addOnFile();
    if (!cad::isLoadableFile(file)) {
        inform(file + QStringLiteral(" が見つかりません．"));
        return;
    }
    if (cad::loadRefusesPath(file)) {
        inform(cad::unsafePathMessage(file));
        return;
    }
    cad::CadJob* job = startJob();
    cad::ConnectNanoCad(*job, true, [this, job, file](const std::optional<cad::CadApplication>& app) {
        if (!app)
            return endJob(job);
        cad::LoadCadFile(*job, *app, file, [this, job](bool) { endJob(job); });
    });
}

void CadInsertion::editSettings()
{
    m_dialog->edit(&m_settings);
}

void CadInsertion::abandon()
{
    const bool wasBusy = busy();
    for (cad::CadJob* job : m_jobs.values())
        dropJob(job);
    if (wasBusy)
        emit idle();
}
