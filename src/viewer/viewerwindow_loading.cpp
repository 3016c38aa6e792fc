// Opening a drawing in the viewer and the one redraw routine.
#include "viewerwindow.h"

#include "dxf/colors.h"
#include "dxf/layers.h"
#include "dxf/loaddrawing.h"
#include "dxf/render.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/filenames.h"
#include "viewer/progressbar.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {

constexpr platform::TColor clAqua = 0xFFFF00;
const QString kBinaryStatus = QStringLiteral("AutoCAD Binary DXF");

// A black picture in an aqua frame.
void ClearFramed(platform::Canvas& canvas, int width, int height)
{
    platform::ClearCanvas(canvas, width, height, platform::clBlack);
    canvas.setPenColor(clAqua);
    canvas.MoveTo(0, 0);
    canvas.LineTo(width - 1, 0);
    canvas.LineTo(width - 1, height - 1);
    canvas.LineTo(0, height - 1);
    canvas.LineTo(0, 0);
}

// Layer items sort by name without regard to case, as a sorted list box does.
class LayerItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override
    {
        const int order = text().compare(other.text(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text() < other.text();
    }
};

} // namespace

void ViewerWindow::loadAndShow(const QString& dxfName)
{
    const QString fileName = platform::displayFileName(QFileInfo(dxfName).fileName());
    platform::setPlainWindowTitle(this, fileName);
    m_crosshair.shown = false;
    m_wheel.reset();
    stopFlash(false);
    stopIndexBuild(); // the store changes now
    syncImageSize();

    QElapsedTimer timer;
    viewer::RepaintingProgress progress(m_progressBar);
    dxf::LoadOptions options;
    options.progress = &progress;
    options.keepPartial = true; // the viewer shows what was read before an error
    options.beforePrepare = [this](const dxf::DxfStore&) { fillLayerList(); };
    options.readTimer = &timer;
    const dxf::LoadOutcome outcome = dxf::loadDrawing(m_store, dxfName, &m_reports, options);
    m_progressBar->setValue(0);

    if (outcome == dxf::LoadOutcome::Prepared) {
        m_view.fitExtents(m_store.ExtMin, m_store.ExtMax);
        redrawView(true, false);
        const viewer::ViewFields& view = m_view.view();
        m_statusLine->setText(
            viewer::LoadStatusText(view.width, view.height, double(timer.elapsed()) / 1000));
        platform::setPlainWindowTitle(this, viewer::ViewerCaption(fileName, view.width, view.height));
        startIndexBuild();
        return;
    }
    if (outcome == dxf::LoadOutcome::Failed) {
        m_image->setPicture(QImage());
        platform::dialogs().information(
            this, QStringLiteral("情報xx"),
            platform::displayFileName(dxfName) + QStringLiteral("\n") + QStringLiteral(" 読み込みエラーです"));
    }
    // Nothing to show: the picture and the layer list must not speak of a
    // drawing read before. (Out of memory was reported by the loading.)
    m_store = dxf::DxfStore();
    m_layerList->clear();
    blankImage();
    if (outcome == dxf::LoadOutcome::Binary)
        m_statusLine->setText(kBinaryStatus);
}

void ViewerWindow::startIndexBuild()
{
    stopIndexBuild();
    if (!dxf::UsesDrawIndex(m_store) || m_store.drawIndex.matches(m_store))
        return;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_indexStop = stop;
    const quint64 generation = m_indexGeneration;
    const dxf::DxfStore* store = &m_store;
    // The thread only reads the drawing's records, which stay as they are
    // until stopIndexBuild() has ended it; drawing meanwhile writes only
    // arc end angles and the store's own index, which it does not read.
    auto made = std::make_shared<dxf::DrawIndex>();
    m_indexMade = made;
    m_indexThread = std::thread([this, stop, generation, store, made] {
        try {
            if (!made->build(*store, *stop))
                return;
        } catch (const std::bad_alloc&) {
            made->clear();
            return; // the renderer makes it when wanted, or reports
        }
        QMetaObject::invokeMethod(
            this, [this, generation, made] { takeIndex(generation, made); }, Qt::QueuedConnection);
    });
}

// A view that may want the index while it is being made: the making is
// finished first (less work than starting it again), and the index taken.
void ViewerWindow::finishIndexBuild()
{
    if (!m_indexThread.joinable())
        return;
    m_indexThread.join();
    takeIndex(m_indexGeneration, m_indexMade);
}

void ViewerWindow::stopIndexBuild()
{
    ++m_indexGeneration;
    if (m_indexStop)
        m_indexStop->store(true);
    if (m_indexThread.joinable())
        m_indexThread.join();
    m_indexStop.reset();
    m_indexMade.reset();
}

void ViewerWindow::takeIndex(quint64 generation, const std::shared_ptr<dxf::DrawIndex>& index)
{
    if (generation != m_indexGeneration)
        return; // made for a drawing shown before
    if (m_indexThread.joinable())
        m_indexThread.join(); // it has handed the index over: it ends now
    m_indexStop.reset();
    m_indexMade.reset();
    if (index && !m_store.drawIndex.matches(m_store) && index->matches(m_store))
        m_store.drawIndex = std::move(*index);
}

void ViewerWindow::fillLayerList()
{
    m_layerList->clear();
    m_layerList->setUpdatesEnabled(false);
    m_layerList->setSortingEnabled(false);
    for (const dxf::TLayer& layer : m_store.Layers) {
        auto* item = new LayerItem(layer.Name);
        item->setData(Qt::UserRole, QVariant::fromValue<uint>(dxf::AciToColor(layer.color)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        m_layerList->addItem(item);
    }
    m_layerList->setSortingEnabled(true);
    m_layerList->sortItems();
    for (int i = 0; i < m_layerList->count(); ++i) {
        QListWidgetItem* item = m_layerList->item(i);
        item->setCheckState(dxf::LayerVisible(m_store, item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    m_layerList->setUpdatesEnabled(true);
}

void ViewerWindow::redrawView(bool noCull, bool coarse)
{
    redrawView(m_view.view().center, noCull, coarse);
}

void ViewerWindow::redrawView(const dxf::TAcadPoint& center, bool noCull, bool coarse)
{
    syncImageSize();
    m_panSource = QImage(); // a pan under way moves the new picture from now on
    if (!noCull)
        finishIndexBuild();
    const viewer::ViewFields& view = m_view.view();
    showFramedPicture([&](platform::Canvas& canvas, int width, int height) {
        dxf::DrawDxf(m_store, QString(), center, platform::clBlack, view.width, view.height, 1,
                     canvas, QPoint(width / 2, height / 2), width, height, m_view.fitScale(),
                     m_view.colorMode(), noCull, coarse, dxf::DrawThreads::Large);
    });
}

void ViewerWindow::blankImage()
{
    m_panSource = QImage();
    showFramedPicture([](platform::Canvas&, int, int) {});
}

// A fresh picture of the image's size, black in its aqua frame, with what
// draw adds, shown in one step. A layer flash under way ends with it.
void ViewerWindow::showFramedPicture(const std::function<void(platform::Canvas&, int, int)>& draw)
{
    stopFlash(false);
    const int width = m_image->width();
    const int height = m_image->height();
    if (width <= 0 || height <= 0) {
        m_image->setPicture(QImage());
        return;
    }
    QImage bitmap(width, height, QImage::Format_RGB32);
    {
        platform::Canvas canvas(bitmap);
        ClearFramed(canvas, width, height);
        draw(canvas, width, height);
    }
    m_image->setPicture(bitmap);
}
