// The layer list (items in their layer's colour, check marks applied on a
// click, the clicked layer flashed) and the "White / Color" switch.
#include "ospreyzoomerform.h"

#include "dxf/colors.h"
#include "dxf/layers.h"
#include "dxf/render.h"
#include "viewer/layeritems.h"

#include <QPainter>
#include <QThread>

namespace {

constexpr int kFlashes = 3;
constexpr int kFlashPause = 100; // ms
constexpr int kFlashPenWidth = 5;

} // namespace

void TOspreyZoomerForm::CheckListBox1DrawItem(QPainter& painter, int Index, const QRect& Rect)
{
    const QListWidgetItem* item = CheckListBox1->item(Index);
    if (!item)
        return;
    const int A = viewer::LayerItemInset(dispScale);
    // The item carries its layer colour as an unsigned number under UserRole, put there by
    // fillLayerList; the two must agree on role and type.
    const dxf::TColor colour = viewer::LayerItemFill(item->data(Qt::UserRole).toUInt());
    const QRect fill(QPoint(Rect.left() - A, Rect.top() + A), QPoint(Rect.right() - A, Rect.bottom() - A));
    // Paired with restore, so the pen and font set here do not reach whatever the caller paints
    // next.
    painter.save();
    painter.fillRect(fill, platform::toQColor(colour));
    painter.setPen(platform::toQColor(dxf::ContrastColor(colour)));
    painter.setFont(CheckListBox1->font());
    const QRect text(Rect.left() + 4, Rect.top() + A, Rect.width() - 4, Rect.height() - A);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item->text());
    painter.restore();
}

void TOspreyZoomerForm::CheckListBox1Click()
{
    mvflag = false;
    // The check marks of the whole list are written to the store, not just the clicked one. Layers
    // are matched by name because the list is sorted and its row numbers say nothing about the
    // store's order.
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        const QListWidgetItem* item = CheckListBox1->item(i);
        dxf::SetLayerVisible(m_store, item->text(), item->checkState() == Qt::Checked);
    }
    const QListWidgetItem* selected = CheckListBox1->currentItem();
    if (!selected)
        return;
    // A layer that drew nothing leaves the picture alone. Otherwise all layers are redrawn, so the
    // new check marks take effect.
    if (flashLayer(selected->text()) > 0) {
        // Paints over the picture without the border; the next full redraw
        // brings it back.
        redrawAllLayers();
        Image1->repaint();
    }
}

int TOspreyZoomerForm::flashLayer(const QString& name)
{
    int drawn = 0;
    const int width = Image1->width();
    const int height = Image1->height();
    // Used for both the inverting and the restoring pass, which must touch exactly the same
    // pixels. It captures by reference and leaves DrawDxf's result in drawn for the loop to test.
    const auto drawLayer = [&](platform::Canvas& canvas) {
        canvas.setPenMode(platform::PenMode::Not);
        canvas.setPenStyle(platform::PenStyle::Solid);
        drawn = dxf::DrawDxf(m_store, name, g_cadpt, platform::clBlack, g_cadw, g_cadh,
                             kFlashPenWidth, canvas, imageCenter(), width, height, g_DispScale,
                             g_CoSw, false, false);
    };
    // Three flashes take 3 * 100 ms inverted and 2 * 100 ms restored between them, 500 ms in all
    // besides the drawing. The sleeps block this thread for that time.
    for (int i = 0; i < kFlashes; ++i) {
        paintOnImage(drawLayer, true);
        // With nothing drawn there is nothing to restore, so the second pass and the pauses are
        // skipped.
        if (drawn <= 0)
            return drawn;
        QThread::msleep(kFlashPause);
        paintOnImage(drawLayer, true); // the NOT pen restores the pixels
        // No pause after the last flash, as no further one has to be set apart from it.
        if (i < kFlashes - 1)
            QThread::msleep(kFlashPause);
    }
    return drawn;
}

void TOspreyZoomerForm::redrawAllLayers()
{
    paintOnImage([&](platform::Canvas& canvas) {
        const int width = Image1->width();
        const int height = Image1->height();
        // The picture is painted over in place, so the old one has to be cleared first or entities
        // of hidden layers would remain.
        platform::ClearCanvas(canvas, width, height, platform::clBlack);
        dxf::DrawDxf(m_store, QString(), g_cadpt, platform::clBlack, g_cadw, g_cadh, 1, canvas,
                     imageCenter(), width, height, g_DispScale, g_CoSw, false, false);
    });
}

void TOspreyZoomerForm::SpeedButton1Click()
{
    // Switches between 0 and 1, and works only while the value is one of these two.
    g_CoSw = 1 - g_CoSw;
    // The redraw wipes the crosshair. Were the flag still set, the next mouse move would XOR the
    // old crosshair onto the picture instead of off it.
    mvflag = false;
    redrawAllLayers();
}
