// The picture of one thumbnail slot and the preview-mode items.
#include "kestrelmainform.h"

void TKestrelMainForm::setDwgImage(const QString& path, platform::ImageBox* image)
{
    Q_UNUSED(path);
    if (image)
        image->fill(Qt::black);
}

void TKestrelMainForm::N11Click()
{
    N10->setText(QStringLiteral("プレビューイメージ=拡大"));
    g_ClipFlag = true;
    ComboBox2Change();
}

void TKestrelMainForm::N12Click()
{
    N10->setText(QStringLiteral("プレビューイメージ=そのまま"));
    g_ClipFlag = false;
    ComboBox2Change();
}
