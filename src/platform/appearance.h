#pragma once
// The look of the program's windows: the dark style, and fonts by the face
// names the windows are designed with, mapped to the fonts installed here.
#include <QFont>
#include <QString>

class QApplication;

namespace platform {

// The Fusion style with a dark palette.
void applyDarkStyle(QApplication& app);

// A font of a designed face (for example "Tahoma") at a pixel size, falling
// back to an installed Japanese-capable face for what the face lacks.
QFont designFont(const QString& face, int pixelSize);

} // namespace platform
