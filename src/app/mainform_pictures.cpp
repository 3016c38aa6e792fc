// The picture of one thumbnail slot and the preview-mode items.
#include "kestrelmainform.h"

#include "library/thumbfit.h"

void TKestrelMainForm::setDwgImage(const QString& path, platform::ImageBox* image)
{
    if (!image)
        return;
    // At least 1 x 1, because a QImage without width or height is a null image that can't be
    // painted on.
    QImage slot(qMax(1, image->width()), qMax(1, image->height()), QImage::Format_RGB32);
    app::fillSlotPicture(path, slot, g_ClipFlag);
    image->setPicture(slot);
}

void TKestrelMainForm::N11Click()
{
    N10->setText(QStringLiteral("プレビューイメージ=拡大"));
    // Set before the folder is shown again, since setDwgImage reads the flag for each slot.
    g_ClipFlag = true;
    ComboBox2Change();
}

void TKestrelMainForm::N12Click()
{
    N10->setText(QStringLiteral("プレビューイメージ=そのまま"));
    g_ClipFlag = false;
    ComboBox2Change();
}
