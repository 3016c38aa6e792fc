#pragma once
// The start-up splash: a small borderless window centred on the screen that
// shows while the main window reads its settings and scans the first tree.
#include "platform/controls.h"

#include <QLabel>
#include <QWidget>

class TOspreyStartForm : public QWidget {
    Q_OBJECT
public:
    explicit TOspreyStartForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    platform::ShapeBox* Shape1 = nullptr;
};
