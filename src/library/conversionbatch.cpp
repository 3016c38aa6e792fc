/*
 * Turns DWG drawings into bitmaps beside them, one at a time. A batch lists the drawings on a
 * worker, asks the user, and then loops: nextDrawing() starts a conversion, onConverted() passes
 * the DXF to a drawing job, and onDrawn() moves m_index on. m_state says which step is due, while
 * m_run and the converter's stamp tell late answers from current ones. A drawing that fails is
 * noted and skipped, whereas a fault that would hit the others too stops the batch. Both endings
 * go through end(), which sends the closing signals and reports the failures; abandon() drops
 * everything silently.
 */
#include "conversionbatch.h"

#include "dxf/store.h"
#include "library/converterfront.h"
#include "library/dxfimage.h"
#include "library/folderscan.h"
#include "library/thumbfit.h"
#include "library/treedrawings.h"
#include "platform/editor.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/reportsink.h"

#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QSaveFile>

namespace library {

namespace {

// Thumbnail sizes of the folder and the tree batch.
constexpr QSize kFolderBitmapSize(256, 220);
constexpr QSize kTreeBitmapSize(256, 145);

const QString kErrorTitle = QStringLiteral("エラー");

// The drawing's path with its extension replaced by ".bmp".
QString bitmapPathOf(const QString& dwgPath)
{
    const QFileInfo drawing(dwgPath);
    // Only the last extension is replaced: "plan.v2.dwg" becomes "plan.v2.bmp".
    return drawing.path() + QLatin1Char('/') + drawing.completeBaseName() + QStringLiteral(".bmp");
}

// The DWG drawings of paths that exist and show no picture, in order (a
// DXF drawing is never converted); stops early when the job is stopped.
QStringList drawingsWithoutPicture(const QStringList& paths, const JobControl& control)
{
    QStringList found;
    for (const QString& path : paths) {
        if (control.stopped())
            break;
        // The name test comes first because it needs no file access; looking for a picture comes
        // last.
        if (isDrawingName(path, kDwgExtension) && platform::isFile(path) && !drawingShowsPicture(path))
            found.append(path);
    }
    return found;
}

QString cannotCreate(const QString& path)
{
    return QStringLiteral("ファイル %1 を作成できません．").arg(path);
}

} // namespace

bool drawingShowsPicture(const QString& dwgPath)
{
    // The slot only serves to learn whether there is a picture, so its size and contents do not
    // matter.
    QImage slot(16, 16, QImage::Format_RGB32);
    return fillSlotPicture(dwgPath, slot, false) != SlotPicture::None;
}

ConversionBatch::ConversionBatch(Converter& converter, UserPrompt& prompt, QObject* parent)
    : QObject(parent), m_converter(converter), m_prompt(prompt), m_listing(this), m_drawing(this)
{
    m_listing.onResult([this](const QStringList& drawings) { onListed(drawings); });
    m_drawing.onResult([this](const Drawn& drawn) { onDrawn(drawn); });
    // The converter belongs to the caller and may report conversions that are not this batch's,
    // which onConverted() sorts out by stamp.
    connect(&m_converter, &Converter::finished, this, &ConversionBatch::onConverted);
}

ConversionBatch::~ConversionBatch()
{
    abandon();
}

QString ConversionBatch::conversionFolder() const
{
    return m_folder.isEmpty() ? platform::conversionFolder() : m_folder;
}

QString ConversionBatch::failureListPath() const
{
    return conversionFolder() + QStringLiteral("/conversion-failures.txt");
}

bool ConversionBatch::start(Scope scope, const QStringList& drawings, const QString& top)
{
    // A folder batch works from drawings, a tree batch from top; the other argument may be empty.
    // A refused start changes no state and sends no signal.
    const bool nothing = scope == Scope::Folder ? drawings.isEmpty() : top.isEmpty();
    if (isRunning() || nothing || !m_converter.available())
        return false;
    // From here on, an answer to a question asked by an earlier batch no longer counts.
    m_run.renew();
    m_scope = scope;
    m_drawings.clear();
    m_failures.clear();
    m_index = 0;
    m_cancelRequested = false;
    m_state = State::Listing;
    emit working(true);
    // The job gets its own copies of the arguments and does not touch the batch.
    m_listing.start([scope, drawings, top](const JobControl& control, const auto&) {
        const QStringList listed = scope == Scope::Folder ? drawings : treeDrawings(top, drawingExtensions(false));
        return drawingsWithoutPicture(listed, control);
    });
    return true;
}

void ConversionBatch::onListed(const QStringList& drawings)
{
    emit working(false);
    m_drawings = drawings;
    const int n = int(drawings.size());
    emit status(QStringLiteral("%1 Files").arg(n));
    m_state = State::Asking;
    // The answer may come after the batch has been destroyed, abandoned or started anew, so the
    // object, the run and the state are all checked. The question is asked for 0 files too; a yes
    // then ends the batch at once.
    m_prompt.ask(kConversionTitle, QStringLiteral("%1 ファイルあります。実行しますか？").arg(n),
                 [self = QPointer(this), run = m_run.value()](bool yes) {
                     if (self && self->m_run.isCurrent(run) && self->m_state == State::Asking)
                         self->onAnswer(yes);
                 });
}

void ConversionBatch::onAnswer(bool yes)
{
    // Declining is not a cancel: drawingsDone carries false.
    if (!yes) {
        m_drawings.clear();
        end();
        return;
    }
    m_state = State::Converting;
    emit working(true);
    nextDrawing();
}

void ConversionBatch::nextDrawing()
{
    const int n = int(m_drawings.size());
    // Files that have vanished since the listing are passed over without a failure entry. They
    // still count in the progress, which shows the position in the list.
    while (m_index < n && !platform::isFile(m_drawings[m_index]))
        ++m_index;
    // A cancel takes effect here, between two drawings, after the one in hand has been finished.
    if (m_cancelRequested || m_index >= n) {
        end();
        return;
    }
    const QString& drawing = m_drawings[m_index];
    emit status(m_scope == Scope::Folder
                    ? QStringLiteral("%1/%2 DWG->DXF->BMP 変換中... ").arg(m_index + 1).arg(n)
                    : QStringLiteral("%1 / %2 DWG->DXF->BMP 変換中... ").arg(m_index + 1).arg(n));
    const QString folder = conversionFolder();
    // Clears away a DXF left from earlier, so that it cannot be taken for the result of this
    // conversion.
    platform::removeFile(convertedDxfPath(drawing, folder));
    m_state = State::Converting;
    // The stamp is kept to recognise this conversion's result in onConverted().
    m_conversion = m_converter.convert(drawing, folder, m_shown && m_shown());
}

void ConversionBatch::onConverted(const ConverterResult& result)
{
    if (m_state != State::Converting || m_converter.stamp() != m_conversion)
        return;
    const QString drawing = m_drawings.value(m_index);
    if (result.outcome == ConverterOutcome::FailedToStart) {
        // The same for every drawing: one box, and the batch ends.
        stopWith(kErrorTitle, QStringLiteral("起動に失敗しました．"));
        return;
    }
    if (result.dxf.isEmpty()) {
        const QString converted = convertedDxfPath(drawing, conversionFolder());
        // Whatever the failed conversion left behind is removed before the batch goes on.
        platform::removeFile(converted);
        const QString reason = result.reason();
        fail(drawing, reason.isEmpty() ? platform::displayFileName(converted) + QLatin1Char(' ') + kFileMissing
                                       : reason);
        ++m_index;
        nextDrawing();
        return;
    }
    const QString dxf = result.dxf;
    const QString bitmapPath = bitmapPathOf(drawing);
    // The drawing job runs on a worker, so size and paths are settled here and captured by value.
    const QSize size = m_scope == Scope::Folder ? kFolderBitmapSize : kTreeBitmapSize;
    m_state = State::Drawing;
    m_drawing.start([dxf, bitmapPath, size](const JobControl&, const auto&) {
        Drawn drawn;
        drawn.bitmap = bitmapPath;
        dxf::DxfStore store;
        platform::CollectingReportSink reports;
        QImage bitmap(size, QImage::Format_RGB888);
        if (makeDxfImage(store, dxf, bitmap, &reports)) {
            drawn.drawn = saveBitmap8(bitmap, bitmapPath);
            // A bitmap that cannot be saved is kept apart from a DXF that cannot be read, because
            // onDrawn() ends the batch for the first and only skips the drawing for the second.
            drawn.unwritable = !drawn.drawn;
        } else {
            QStringList lines;
            for (const platform::Report& report : reports.reports)
                lines.append(platform::reportLine(report));
            drawn.reason = lines.isEmpty() ? QStringLiteral("DXF を読み込めません．") : lines.join(QLatin1Char(' '));
        }
        // The DXF is only an intermediate step and goes whether or not the bitmap was made.
        platform::removeFile(dxf);
        return drawn;
    });
}

void ConversionBatch::onDrawn(const Drawn& drawn)
{
    if (drawn.unwritable) {
        stopWith(kErrorTitle, cannotCreate(drawn.bitmap));
        return;
    }
    if (!drawn.drawn)
        fail(m_drawings.value(m_index), drawn.reason);
    ++m_index;
    m_state = State::Converting;
    nextDrawing();
}

void ConversionBatch::fail(const QString& drawing, const QString& reason)
{
    QString line = reason;
    // In the list a tab separates name from reason and a newline ends the entry, so neither may
    // occur within the reason.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    m_failures.append(platform::displayFileName(drawing) + QLatin1Char('\t') + line);
}

// A fault that ends the batch: one box, and the drawings left are dropped.
void ConversionBatch::stopWith(const QString& title, const QString& text)
{
    m_prompt.warn(title, text);
    // Only the drawings are dropped; failures noted so far stay, and end() still reports them.
    m_drawings.clear();
    end();
}

void ConversionBatch::cancel()
{
    // Listing can be broken off at once. A conversion or drawing is only flagged, and
    // nextDrawing() ends the batch when it is done. While the question is open, cancelling does
    // nothing.
    if (m_state == State::Listing) {
        m_listing.cancel();
        m_cancelRequested = true;
        end();
    } else if (m_state == State::Converting || m_state == State::Drawing) {
        m_cancelRequested = true;
    }
}

void ConversionBatch::end()
{
    // Read before the reset below, because drawingsDone has to carry it.
    const bool cancelled = m_cancelRequested;
    m_state = State::Idle;
    m_cancelRequested = false;
    m_run.renew();
    emit working(false);
    emit drawingsDone(cancelled);
    reportFailures();
    emit finished();
}

// Writes the failures of the batch into the list and offers to open it.
void ConversionBatch::reportFailures()
{
    if (m_failures.isEmpty())
        return;
    const QString path = failureListPath();
    QSaveFile file(path);
    const QByteArray text = (m_failures.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // Taken before the list is cleared, since the question further down names the number.
    const auto count = m_failures.size();
    m_failures.clear();
    // QSaveFile replaces the old list only on commit, so a failed write leaves the previous one
    // intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        m_prompt.warn(kErrorTitle, cannotCreate(path));
        return;
    }
    // The answer needs only the path, so it still works when the batch is gone by then.
    m_prompt.ask(kConversionTitle, QStringLiteral("%1 ファイルを変換できませんでした。一覧を開きますか？").arg(count),
                 [path](bool yes) {
                     if (yes)
                         platform::editor().open(path);
                 });
}

void ConversionBatch::abandon()
{
    // Makes the answer to an open question void.
    m_run.renew();
    m_listing.cancel();
    m_drawing.cancel();
    // Only in this state can the converter be working for the batch; at other times a cancel could
    // hit someone else's conversion.
    if (m_state == State::Converting)
        m_converter.cancel();
    m_state = State::Idle;
    m_cancelRequested = false;
}

} // namespace library
