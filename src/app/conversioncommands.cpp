#include "conversioncommands.h"

#include "app/appinfo.h"
#include "library/dxfimage.h"
#include "library/thumbfit.h"
#include "library/treedrawings.h"
#include "dxf/store.h"
#include "platform/dialogs.h"
#include "platform/editor.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/reportsink.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

namespace app {

namespace {

// Thumbnail sizes of the folder and the tree command.
constexpr QSize kFolderBitmapSize(256, 220);
constexpr QSize kTreeBitmapSize(256, 145);

// The drawing's path with its extension replaced by ".bmp".
QString bitmapPathOf(const QString& dwgPath)
{
    const QFileInfo drawing(dwgPath);
    return drawing.path() + QLatin1Char('/') + drawing.completeBaseName() + QStringLiteral(".bmp");
}

// Runs work on the thread pool and hands its result to done on context's
// thread; nothing is handed over once context is gone.
template <typename T, typename Work, typename Done>
void runOnWorker(QObject* context, Work work, Done done)
{
    auto promise = std::make_shared<QPromise<T>>();
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, work] {
        promise->addResult(work());
        promise->finish();
    });
}

// The DWG drawings of paths that exist and show no picture, in order (a
// DXF drawing is never converted); stops early (with what it has) when stop
// is set.
QStringList drawingsWithoutPicture(const QStringList& paths, const std::atomic_bool& stop)
{
    QStringList found;
    for (const QString& path : paths) {
        if (stop)
            break;
        if (isDrawingName(path, kDwgExtension) && platform::isFile(path) && !drawingShowsPicture(path))
            found.append(path);
    }
    return found;
}

} // namespace

bool drawingShowsPicture(const QString& dwgPath)
{
    QImage slot(16, 16, QImage::Format_RGB32);
    return library::fillSlotPicture(dwgPath, slot, false) != library::SlotPicture::None;
}

// What drawing one converted DXF into a bitmap beside its drawing gave.
struct ConversionCommands::Rendered {
    bool drawn = false;       // the bitmap was drawn and saved
    bool unwritable = false;  // it was drawn but could not be saved
    QString bitmap;
    QString reason;           // why it was not drawn
};

ConversionCommands::ConversionCommands(ConversionSeam seam, QObject* parent)
    : QObject(parent), m_seam(std::move(seam)), m_job(new library::ConverterJob(this))
{
    connect(m_job, &library::ConverterJob::finished, this, &ConversionCommands::onConverted);
}

ConversionCommands::~ConversionCommands()
{
    abandon();
}

QString ConversionCommands::failureListPath()
{
    return platform::conversionFolder() + QStringLiteral("/conversion-failures.txt");
}

void ConversionCommands::setRunning(Mode mode)
{
    m_mode = mode;
    for (QAction* item : std::as_const(m_seam.commandItems))
        item->setEnabled(mode == Mode::Idle);
}

void ConversionCommands::setHourglass(bool on)
{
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

library::ConverterRequest ConversionCommands::request(const QString& drawing) const
{
    library::ConverterRequest request;
    request.program = m_converter;
    request.drawing = drawing;
    request.outputFolder = platform::conversionFolder();
    request.shown = library::converterShown(m_seam.showConverter && m_seam.showConverter(), drawing,
                                            request.outputFolder);
    request.timeLimitMs = m_timeLimitMs;
    return request;
}

QString ConversionCommands::converterToUse() const
{
    const QString registered = m_seam.registeredConverter ? m_seam.registeredConverter() : QString();
    if (!registered.isEmpty())
        return registered;
    return m_bundled.isEmpty() ? library::bundledConverterPath() : m_bundled;
}

void ConversionCommands::startConversion(const QString& drawing)
{
    const QString registered = m_seam.registeredConverter ? m_seam.registeredConverter() : QString();
    m_serving = registered.isEmpty();
    if (!m_serving) {
        m_job->start(request(drawing));
        return;
    }
    if (m_service && m_service->program() != m_converter) {
        delete m_service;
        m_service = nullptr;
    }
    if (!m_service) {
        m_service = new library::ConvertService(m_converter, this);
        connect(m_service, &library::ConvertService::converted, this, &ConversionCommands::onServed);
    }
    m_service->setAnswerLimitMs(m_timeLimitMs);
    m_served = m_service->convert(drawing, library::convertedDxfPath(drawing, platform::conversionFolder()));
}

// The serving converter's answer as the result of a run.
void ConversionCommands::onServed(quint64 id, const library::ConvertAnswer& answer)
{
    if (id != m_served || !m_serving)
        return;
    library::ConverterResult result;
    result.timeLimitMs = m_timeLimitMs;
    const bool notStarted = answer.notStarted;
    result.outcome = notStarted ? library::ConverterOutcome::FailedToStart : library::ConverterOutcome::Finished;
    if (!notStarted)
        result.errorLine = answer.reason;  // the converter's reason, or the limit it went over
    const QString dxf = QFile::decodeName(answer.output);
    if (answer.ok && QFileInfo(dxf).isFile())
        result.dxf = dxf;
    onConverted(result);
}

void ConversionCommands::onConverted(const library::ConverterResult& result)
{
    if (m_mode == Mode::View)
        onViewConverted(result);
    else if (m_mode == Mode::Batch)
        onBatchConverted(result);
}

// ---- view -------------------------------------------------------------------

void ConversionCommands::viewSelected()
{
    if (isRunning())
        return;
    const QString selected = m_seam.selectedDrawing ? m_seam.selectedDrawing() : QString();
    if (isDxfDrawing(selected) && platform::isFile(selected)) {
        // A DXF drawing needs no converter: the viewer opens it as it is.
        if (m_seam.viewDxf)
            m_seam.viewDxf(selected);
        emit finished();
        return;
    }
    m_converter = converterToUse();
    if (!QFileInfo(m_converter).isFile()) {
        platform::dialogs().information(m_seam.window, appinfo::applicationTitle(), library::kConverterMissing);
        return;
    }
    m_drawing = selected;
    if (!platform::isFile(m_drawing)) {
        platform::dialogs().information(m_seam.window, appinfo::applicationTitle(),
                                        platform::displayFileName(m_drawing) + QLatin1Char('\n')
                                            + library::kFileMissing);
        return;
    }
    // Converted afresh each time: an earlier DXF of the same name may come
    // from another folder's drawing or from an earlier state of this one.
    platform::removeFile(library::convertedDxfPath(m_drawing, platform::conversionFolder()));
    setRunning(Mode::View);
    setStatus(QStringLiteral("DWG->DXF 変換中... "));
    setHourglass(true);
    startConversion(m_drawing);
}

void ConversionCommands::onViewConverted(const library::ConverterResult& result)
{
    setHourglass(false);
    setRunning(Mode::Idle);
    if (result.outcome == library::ConverterOutcome::FailedToStart) {
        platform::dialogs().error(m_seam.window, QStringLiteral("エラー"), QStringLiteral("起動に失敗しました．"));
    } else if (!result.dxf.isEmpty()) {
        if (m_seam.viewDxf)
            m_seam.viewDxf(result.dxf);
    } else if (const QString reason = result.reason(); !reason.isEmpty()) {
        platform::dialogs().information(m_seam.window, appinfo::applicationTitle(),
                                        platform::displayFileName(m_drawing) + QLatin1Char('\n') + kNotConverted
                                            + QLatin1Char('\n') + reason);
    } else {
        platform::dialogs().information(
            m_seam.window, appinfo::applicationTitle(),
            platform::displayFileName(library::convertedDxfPath(m_drawing, platform::conversionFolder()))
                + QLatin1Char('\n') + library::kFileMissing);
    }
    setStatus(QString());
    emit finished();
}

// ---- folder and tree ----------------------------------------------------------

void ConversionCommands::convertFolder()
{
    if (isRunning())
        return;
    const QString converter = converterToUse();
    const QStringList drawings = m_seam.folderDrawings ? m_seam.folderDrawings() : QStringList();
    if (!QFileInfo(converter).isFile() || drawings.isEmpty()) {
        platform::dialogs().information(m_seam.window, appinfo::applicationTitle(), library::kConverterMissing);
        return;
    }
    startBatch(Scope::Folder, converter, [drawings] { return drawings; });
}

void ConversionCommands::convertTree()
{
    if (isRunning())
        return;
    const QString converter = converterToUse();
    const QString top = m_seam.topFolder ? m_seam.topFolder() : QString();
    if (!QFileInfo(converter).isFile() || top.isEmpty()) {
        platform::dialogs().information(m_seam.window, appinfo::applicationTitle(), library::kConverterMissing);
        return;
    }
    startBatch(Scope::Tree, converter, [top] { return treeDrawings(top, drawingExtensions(false)); });
}

// Lists the drawings that need a picture on a worker, then asks.
void ConversionCommands::startBatch(Scope scope, const QString& converter, std::function<QStringList()> list)
{
    m_scope = scope;
    m_converter = converter;
    m_drawings.clear();
    m_failures.clear();
    m_index = 0;
    m_cancelRequested = false;
    setRunning(Mode::Listing);
    if (m_seam.cancelButton)
        m_seam.cancelButton->show();
    setHourglass(true);
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stopListing = stop;
    const unsigned generation = ++m_generation;
    runOnWorker<QStringList>(
        this, [list, stop] { return drawingsWithoutPicture(list(), *stop); },
        [this, generation](const QStringList& drawings) {
            if (generation == m_generation && m_mode == Mode::Listing)
                onListed(drawings);
        });
}

void ConversionCommands::onListed(const QStringList& drawings)
{
    setHourglass(false);
    m_stopListing.reset();
    if (m_cancelRequested) {
        endBatch();
        return;
    }
    m_drawings = drawings;
    const int n = int(drawings.size());
    setStatus(QStringLiteral("%1 Files").arg(n));
    if (!platform::dialogs().question(m_seam.window, kConversionTitle,
                                      QStringLiteral("%1 ファイルあります。実行しますか？").arg(n))) {
        m_drawings.clear();
        endBatch();
        return;
    }
    if (m_mode != Mode::Listing) // abandoned while the question was open
        return;
    setRunning(Mode::Batch);
    setHourglass(true);
    nextDrawing();
}

void ConversionCommands::nextDrawing()
{
    const int n = int(m_drawings.size());
    while (m_index < n && !platform::isFile(m_drawings[m_index]))
        ++m_index;
    if (m_cancelRequested || m_index >= n) {
        endBatch();
        return;
    }
    const QString& drawing = m_drawings[m_index];
    setStatus(m_scope == Scope::Folder
                  ? QStringLiteral("%1/%2 DWG->DXF->BMP 変換中... ").arg(m_index + 1).arg(n)
                  : QStringLiteral("%1 / %2 DWG->DXF->BMP 変換中... ").arg(m_index + 1).arg(n));
    platform::removeFile(library::convertedDxfPath(drawing, platform::conversionFolder()));
    startConversion(drawing);
}

void ConversionCommands::onBatchConverted(const library::ConverterResult& result)
{
    const QString drawing = m_drawings.value(m_index);
    if (result.outcome == library::ConverterOutcome::FailedToStart) {
        // The same for every drawing: one box, and the command ends.
        platform::dialogs().error(m_seam.window, QStringLiteral("エラー"), QStringLiteral("起動に失敗しました．"));
        m_drawings.clear();
        endBatch();
        return;
    }
    if (result.dxf.isEmpty()) {
        const QString converted = library::convertedDxfPath(drawing, platform::conversionFolder());
        platform::removeFile(converted);
        const QString reason = result.reason();
        fail(drawing, reason.isEmpty() ? platform::displayFileName(converted) + QLatin1Char(' ') + library::kFileMissing
                                       : reason);
        ++m_index;
        nextDrawing();
        return;
    }
    const QString dxf = result.dxf;
    const QString bitmapPath = bitmapPathOf(drawing);
    const QSize size = m_scope == Scope::Folder ? kFolderBitmapSize : kTreeBitmapSize;
    const unsigned generation = m_generation;
    runOnWorker<Rendered>(
        this,
        [dxf, bitmapPath, size] {
            Rendered rendered;
            rendered.bitmap = bitmapPath;
            dxf::DxfStore store;
            platform::CollectingReportSink reports;
            QImage bitmap(size, QImage::Format_RGB888);
            if (library::makeDxfImage(store, dxf, bitmap, &reports)) {
                rendered.drawn = library::saveBitmap8(bitmap, bitmapPath);
                rendered.unwritable = !rendered.drawn;
            } else {
                QStringList lines;
                for (const platform::Report& report : reports.reports)
                    lines.append(platform::reportLine(report));
                rendered.reason = lines.isEmpty() ? QStringLiteral("DXF を読み込めません．")
                                                  : lines.join(QLatin1Char(' '));
            }
            platform::removeFile(dxf);
            return rendered;
        },
        [this, generation](const Rendered& rendered) {
            if (generation == m_generation && m_mode == Mode::Batch)
                onRendered(rendered);
        });
}

void ConversionCommands::onRendered(const Rendered& rendered)
{
    if (rendered.unwritable) {
        platform::dialogs().error(m_seam.window, QStringLiteral("エラー"),
                                  QStringLiteral("ファイル %1 を作成できません．").arg(rendered.bitmap));
        m_drawings.clear();
        endBatch();
        return;
    }
    if (!rendered.drawn)
        fail(m_drawings.value(m_index), rendered.reason);
    ++m_index;
    nextDrawing();
}

void ConversionCommands::fail(const QString& drawing, const QString& reason)
{
    QString line = reason;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    m_failures.append(platform::displayFileName(drawing) + QLatin1Char('\t') + line);
}

void ConversionCommands::cancel()
{
    if (m_mode != Mode::Listing && m_mode != Mode::Batch)
        return;
    m_cancelRequested = true;
    if (m_stopListing)
        *m_stopListing = true;
}

void ConversionCommands::endBatch()
{
    const bool cancelled = m_cancelRequested;
    setHourglass(false);
    setRunning(Mode::Idle);
    ++m_generation;
    m_stopListing.reset();
    setStatus(cancelled ? kCancelled : QString());
    if (m_seam.rebuildPage)
        m_seam.rebuildPage(); // clears the status line
    if (cancelled)
        setStatus(kCancelled);
    if (m_seam.cancelButton)
        m_seam.cancelButton->hide();
    m_cancelRequested = false;
    reportFailures();
    emit finished();
}

// Writes the failures of the batch into the list and offers to open it.
void ConversionCommands::reportFailures()
{
    if (m_failures.isEmpty())
        return;
    const QString path = failureListPath();
    QSaveFile file(path);
    const QByteArray text = (m_failures.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        platform::dialogs().error(m_seam.window, QStringLiteral("エラー"),
                                  QStringLiteral("ファイル %1 を作成できません．").arg(path));
        return;
    }
    const QString question =
        QStringLiteral("%1 ファイルを変換できませんでした。一覧を開きますか？").arg(m_failures.size());
    if (platform::dialogs().question(m_seam.window, kConversionTitle, question))
        platform::editor().open(path);
}

void ConversionCommands::abandon()
{
    ++m_generation;
    if (m_stopListing)
        *m_stopListing = true;
    m_stopListing.reset();
    m_job->abandon(); // ends the converter's whole process group
    delete m_service;  // the same for the serving converter, without an answer
    m_service = nullptr;
    setHourglass(false);
    m_mode = Mode::Idle;
}

} // namespace app
