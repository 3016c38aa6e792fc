/*
 * Lays out the start-up splash at fixed positions and centres it. The name label is created empty
 * and runProgram fills it before showing the window; the labels and the mark are children, so
 * deleting the splash deletes them too.
 */
#include "splashwindow.h"

#include "platform/appearance.h"

#include <QGuiApplication>
#include <QScreen>

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("splashWindow"));
    setFixedSize(281, 75);
    const QFont font = platform::designFont(QStringLiteral("Tahoma"), 16);

    nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    nameLabel->setFont(font);
    nameLabel->move(80, 15);
    nameLabel->resize(190, 20);

    loadingLabel = new QLabel(QStringLiteral("データ読み込み中 ..."), this);
    loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    loadingLabel->setFont(font);
    loadingLabel->move(80, 40);
    loadingLabel->resize(190, 20);

    markShape = new platform::ShapeBox(this);
    markShape->setObjectName(QStringLiteral("markShape"));
    markShape->setGeometry(16, 15, 17, 44);
    markShape->setBrushColor(QColor(58, 192, 237));
    markShape->setPenColor(Qt::black);

    // The move is skipped when there is no primary screen. The halves are whole numbers: on a
    // screen 1080 high with its top at 0, y is (1080 - 75) / 2 = 502.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}
