#pragma once
// The start-up splash: a small borderless window centred on the screen that
// shows while the main window reads its settings and scans the first tree.
#include "platform/controls.h"

#include <QLabel>
#include <QWidget>

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    QLabel* nameLabel = nullptr;
    QLabel* loadingLabel = nullptr;
    platform::ShapeBox* markShape = nullptr;
};
