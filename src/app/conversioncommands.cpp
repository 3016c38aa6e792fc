/*
 * Runs the window's conversion commands one at a time: viewing one drawing, or making pictures for
 * a folder or a tree. Both kinds share one converter and answer through signals, so a command
 * method returns while the work goes on and a later slot restores the window. Each command first
 * refuses to start while another runs, then reads the registered converter anew, and disables the
 * menu items once it is under way. The window is reached through the functions and pointers of the
 * seam, most of which may be missing.
 */
#include "conversioncommands.h"

#include "app/appinfo.h"
#include "library/folderscan.h"
#include "platform/filenames.h"
#include "platform/folders.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>

namespace app {

// The batch borrows the converter and the prompt, so both must be declared before it in the class:
// members are built in declaration order and destroyed in reverse.
ConversionCommands::ConversionCommands(ConversionSeam seam, QObject* parent)
    : QObject(parent), m_seam(std::move(seam)), m_prompt(m_seam.window), m_batch(m_converter, m_prompt)
{
    m_batch.setShowConverter([this] { return m_seam.showConverter && m_seam.showConverter(); });
    connect(&m_converter, &library::Converter::finished, this, &ConversionCommands::onViewConverted);
    connect(&m_batch, &library::ConversionBatch::status, this, &ConversionCommands::setStatus);
    connect(&m_batch, &library::ConversionBatch::working, this, &ConversionCommands::setHourglass);
    connect(&m_batch, &library::ConversionBatch::drawingsDone, this, &ConversionCommands::onBatchDrawingsDone);
    connect(&m_batch, &library::ConversionBatch::finished, this, &ConversionCommands::finished);
}

ConversionCommands::~ConversionCommands()
{
    abandon();
}

QString ConversionCommands::failureListPath()
{
    return platform::conversionFolder() + QStringLiteral("/conversion-failures.txt");
}

void ConversionCommands::setItemsEnabled(bool on)
{
    for (QAction* item : std::as_const(m_seam.commandItems))
        item->setEnabled(on);
}

void ConversionCommands::setHourglass(bool on)
{
    // Override cursors stack. Ignoring a repeated value keeps one set for one restore, so two "on"
    // calls followed by one "off" still bring the normal cursor back.
    if (on == m_hourglass)
        return;
    m_hourglass = on;
    if (on)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

void ConversionCommands::setStatus(const QString& text)
{
    if (m_seam.statusLine)
        m_seam.statusLine->setText(text);
}

void ConversionCommands::useRegisteredConverter()
{
    // Asked for at the start of a command, so a converter registered since the last one takes
    // effect without a restart.
    m_converter.setRegistered(m_seam.registeredConverter ? m_seam.registeredConverter() : QString());
}

// ---- view -------------------------------------------------------------------

void ConversionCommands::viewSelected()
{
    if (isRunning())
        return;
    const QString selected = m_seam.selectedDrawing ? m_seam.selectedDrawing() : QString();
    // This comes before the converter check, so a DXF opens even where no converter is available.
    // The items are never disabled on this path.
    if (isDxfDrawing(selected) && platform::isFile(selected)) {
        // A DXF drawing needs no converter: the viewer opens it as it is.
        if (m_seam.viewDxf)
            m_seam.viewDxf(selected);
        emit finished();
        return;
    }
    useRegisteredConverter();
    if (!m_converter.available()) {
        m_prompt.tell(appinfo::applicationTitle(), library::kConverterMissing);
        return;
    }
    m_drawing = selected;
    if (!platform::isFile(m_drawing)) {
        m_prompt.tell(appinfo::applicationTitle(),
                      platform::displayFileName(m_drawing) + QLatin1Char('\n') + library::kFileMissing);
        return;
    }
    // Converted afresh each time: an earlier DXF of the same name may come
    // from another folder's drawing or from an earlier state of this one.
    platform::removeFile(library::convertedDxfPath(m_drawing, platform::conversionFolder()));
    // From here isRunning() is true and further commands return at once, until onViewConverted or
    // abandon() clears the flag.
    m_viewing = true;
    setItemsEnabled(false);
    setStatus(QStringLiteral("DWG->DXF 変換中... "));
    setHourglass(true);
    m_viewStamp = m_converter.convert(m_drawing, platform::conversionFolder(),
                                      m_seam.showConverter && m_seam.showConverter());
}

void ConversionCommands::onViewConverted(const library::ConverterResult& result)
{
    // The batch uses the same converter, so its answers arrive here too. The flag turns those
    // away, and the stamp turns away the answer to a conversion other than the one viewSelected()
    // started.
    if (!m_viewing || m_converter.stamp() != m_viewStamp)
        return;
    // The window is put back before a box or the viewer opens, so neither appears under the
    // hourglass or with the items still disabled.
    m_viewing = false;
    setHourglass(false);
    setItemsEnabled(true);
    if (result.outcome == library::ConverterOutcome::FailedToStart) {
        m_prompt.warn(QStringLiteral("エラー"), QStringLiteral("起動に失敗しました．"));
    } else if (!result.dxf.isEmpty()) {
        if (m_seam.viewDxf)
            m_seam.viewDxf(result.dxf);
    } else if (const QString reason = result.reason(); !reason.isEmpty()) {
        m_prompt.tell(appinfo::applicationTitle(), platform::displayFileName(m_drawing) + QLatin1Char('\n')
                                                       + kNotConverted + QLatin1Char('\n') + reason);
    } else {
        m_prompt.tell(appinfo::applicationTitle(),
                      platform::displayFileName(library::convertedDxfPath(m_drawing, platform::conversionFolder()))
                          + QLatin1Char('\n') + library::kFileMissing);
    }
    setStatus(QString());
    emit finished();
}

// ---- folder and tree ----------------------------------------------------------

void ConversionCommands::convertFolder()
{
    startBatch(library::ConversionBatch::Scope::Folder);
}

void ConversionCommands::convertTree()
{
    startBatch(library::ConversionBatch::Scope::Tree);
}

void ConversionCommands::startBatch(library::ConversionBatch::Scope scope)
{
    if (isRunning())
        return;
    useRegisteredConverter();
    const bool folder = scope == library::ConversionBatch::Scope::Folder;
    // Just the list or folder that the scope needs is asked for; the other stays empty.
    const QStringList drawings = folder && m_seam.folderDrawings ? m_seam.folderDrawings() : QStringList();
    const QString top = !folder && m_seam.topFolder ? m_seam.topFolder() : QString();
    // Nothing has been disabled yet, so a refused start needs no undoing.
    if (!m_batch.start(scope, drawings, top)) {
        m_prompt.tell(appinfo::applicationTitle(), library::kConverterMissing);
        return;
    }
    setItemsEnabled(false);
    if (m_seam.cancelButton)
        m_seam.cancelButton->show();
}

void ConversionCommands::onBatchDrawingsDone(bool cancelled)
{
    // The window becomes usable when the drawings are done; the end of the command is told
    // separately, by the batch's own finished signal.
    setHourglass(false);
    setItemsEnabled(true);
    setStatus(cancelled ? kCancelled : QString());
    if (m_seam.rebuildPage)
        m_seam.rebuildPage(); // clears the status line
    if (cancelled)
        setStatus(kCancelled);
    if (m_seam.cancelButton)
        m_seam.cancelButton->hide();
}

void ConversionCommands::cancel()
{
    m_batch.cancel();
}

void ConversionCommands::abandon()
{
    // This may run several times, from the window's close, its destructor and the destructor here.
    // A repeated call finds the flag clear and the hourglass off. Clearing m_viewing also makes
    // onViewConverted ignore an answer that still arrives.
    m_batch.abandon();
    m_converter.cancel(); // ends the converter's whole process group, without an answer
    m_viewing = false;
    setHourglass(false);
}

} // namespace app
