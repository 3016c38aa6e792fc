/*
 * Builds a fixed-size splash from two labels and a coloured bar, then centres it on the primary
 * screen. Label1 starts without text, while Label2 already carries the loading message.
 */
#include "ospreystartform.h"

#include "platform/appearance.h"

#include <QGuiApplication>
#include <QScreen>

TOspreyStartForm::TOspreyStartForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("OspreyStartForm"));
    setFixedSize(281, 75);
    const QFont font = platform::designFont(QStringLiteral("Tahoma"), 16);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(font);
    Label1->move(80, 15);
    Label1->resize(190, 20);

    Label2 = new QLabel(QStringLiteral("データ読み込み中 ..."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(font);
    Label2->move(80, 40);
    Label2->resize(190, 20);

    Shape1 = new platform::ShapeBox(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(16, 15, 17, 44);
    Shape1->setBrushColor(QColor(58, 192, 237));
    Shape1->setPenColor(Qt::black);

    // Without a primary screen the window is not moved. The area's own origin is added because a
    // screen need not start at 0,0; at origin 0 and width 1920, x is (1920 - 281) / 2 = 819.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}
