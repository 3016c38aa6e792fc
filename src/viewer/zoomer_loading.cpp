// Opening a drawing in the viewer and the one redraw routine.
#include "ospreyzoomerform.h"

#include "dxf/colors.h"
#include "dxf/extents.h"
#include "dxf/layers.h"
#include "dxf/loading.h"
#include "dxf/probes.h"
#include "dxf/render.h"
#include "platform/dialogs.h"
#include "viewer/progressbar.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <exception>

namespace {

constexpr platform::TColor clAqua = 0xFFFF00;
const QString kBinaryStatus = QStringLiteral("AutoCAD Binary DXF");

// A black picture in an aqua frame.
void ClearFramed(platform::Canvas& canvas, int width, int height)
{
    // Clearing comes first, as it would wipe the frame. The frame runs along the outermost pixels:
    // columns 0 and 99 for a width of 100.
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
        // Names that differ only in case are ordered by exact comparison, so "WALL" comes before
        // "wall" and the order does not depend on how the items were added.
        return order != 0 ? order < 0 : text() < other.text();
    }
};

} // namespace

// Loads a drawing, or leaves the viewer empty. Only a load that gets through to the caption sets
// loaded; a wrong suffix, a refused signature, a failed load and an exception all reach the
// clean-up at the end.
void TOspreyZoomerForm::MakeDxfZoomer(const QString& dxfname)
{
    const QFileInfo info(dxfname);
    setWindowTitle(info.fileName());
    mvflag = false;
    bool binary = false;
    bool loaded = false;
    if (info.isFile() && info.suffix().compare(QStringLiteral("dxf"), Qt::CaseInsensitive) == 0) {
        QString signature;
        // The signature is judged only if it could be read. A file whose signature cannot be read
        // does not count as binary and goes on to the loader.
        binary = dxf::ReadFileSignature(dxfname, signature) && dxf::SignatureRefused(signature);
        if (!binary) {
            try {
                viewer::RepaintingProgress progress(ProgressBar1);
                QElapsedTimer timer;
                QString result;
                if (dxf::LoadDxfFile(m_store, dxfname, &progress, &m_reports, result, &timer)) {
                    fillLayerList();
                    dxf::PrepareDrawing(m_store);
                    // The redraw and both texts below use g_cadpt, g_cadw and g_cadh, so the view
                    // is set before them.
                    setView(viewer::ExtentsView(m_store.ExtMin, m_store.ExtMax));
                    RedrawView(true, false);
                    // The time is taken after the first redraw, so it covers the layer list and
                    // the drawing of the picture as well.
                    Edit1->setText(viewer::LoadStatusText(g_cadw, g_cadh,
                                                          double(timer.elapsed()) / 1000));
                    setWindowTitle(viewer::ViewerCaption(info.fileName(), g_cadw, g_cadh));
                    loaded = true;
                }
            } catch (...) {
                // Also reached when preparing or drawing fails after a good read. The picture is
                // dropped before the message appears, and loaded is still false, so the store and
                // list are emptied afterwards.
                Image1->setPicture(QImage());
                platform::dialogs().information(
                    this, QStringLiteral("情報xx"),
                    dxfname + QStringLiteral("\n") + QStringLiteral(" 読み込みエラーです"));
                ProgressBar1->setValue(0);
            }
        }
    }
    if (loaded)
        return;
    // Nothing to show: the picture and the layer list must not speak of a
    // drawing read before.
    m_store = dxf::DxfStore();
    CheckListBox1->clear();
    blankImage();
    if (binary)
        Edit1->setText(kBinaryStatus);
}

void TOspreyZoomerForm::fillLayerList()
{
    CheckListBox1->clear();
    CheckListBox1->setUpdatesEnabled(false);
    // Sorting stays off while items are added, so the list is sorted once at the end and not on
    // each insertion.
    CheckListBox1->setSortingEnabled(false);
    for (const dxf::TLayer& layer : m_store.Layers) {
        auto* item = new LayerItem(layer.Name);
        // CheckListBox1DrawItem reads this value back with toUInt to fill the row.
        item->setData(Qt::UserRole, QVariant::fromValue<uint>(dxf::AciToColor(layer.color)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // The list widget takes ownership of the item, and the later clear() deletes it.
        CheckListBox1->addItem(item);
    }
    CheckListBox1->setSortingEnabled(true);
    CheckListBox1->sortItems();
    // Sorting has changed the rows, so each check mark is looked up by the item's own text and not
    // by its position in m_store.Layers.
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        QListWidgetItem* item = CheckListBox1->item(i);
        item->setCheckState(dxf::LayerVisible(m_store, item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    CheckListBox1->setUpdatesEnabled(true);
}

void TOspreyZoomerForm::RedrawView(bool NoCull, bool Coarse)
{
    RedrawView(g_cadpt, NoCull, Coarse);
}

void TOspreyZoomerForm::RedrawView(const dxf::TAcadPoint& center, bool NoCull, bool Coarse)
{
    // Only the centre comes from the caller; the size is still g_cadw by g_cadh. A pan preview can
    // thus draw a shifted picture without changing the stored view.
    showFramedPicture([&](platform::Canvas& canvas, int width, int height) {
        dxf::DrawDxf(m_store, QString(), center, platform::clBlack, g_cadw, g_cadh, 1, canvas,
                     QPoint(width / 2, height / 2), width, height, g_DispScale, g_CoSw, NoCull,
                     Coarse);
    });
}

void TOspreyZoomerForm::blankImage()
{
    // With a draw step that adds nothing, just the black ground and frame remain.
    showFramedPicture([](platform::Canvas&, int, int) {});
}

// A fresh picture of the image's size, black in its aqua frame, with what
// draw adds, shown in one step.
void TOspreyZoomerForm::showFramedPicture(
    const std::function<void(platform::Canvas&, int, int)>& draw)
{
    const int width = Image1->width();
    const int height = Image1->height();
    // An image without pixels cannot be painted on, so a null picture is set instead.
    if (width <= 0 || height <= 0) {
        Image1->setPicture(QImage());
        return;
    }
    // A new QImage holds undefined pixels; ClearFramed has to cover all of them before draw adds
    // to it.
    QImage bitmap(width, height, QImage::Format_RGB32);
    {
        // The inner block ends the canvas before the bitmap is handed over, so painting is
        // finished when the picture is set.
        platform::Canvas canvas(bitmap);
        ClearFramed(canvas, width, height);
        draw(canvas, width, height);
    }
    Image1->setPicture(bitmap);
}
