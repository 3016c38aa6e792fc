#pragma once
// The look of the program's windows: the dark style, and fonts by the face
// names the windows are designed with, mapped to one font installed here.
#include <QFont>
#include <QString>

class QApplication;

namespace platform {

// The Fusion style with a dark palette.
void applyDarkStyle(QApplication& app);

// The one face of every window and menu: a proportional sans with Japanese
// coverage (Noto Sans CJK JP or IPAPGothic, whichever is installed first).
// The texts of drawings have fonts of their own (see canvas).
QString uiFontFamily();

// The font of a designed face (for example "Tahoma", which is not installed
// here) at a pixel size: the face of uiFontFamily().
QFont designFont(const QString& face, int pixelSize);

// The pixel size of menus and of windows that set no font of their own.
constexpr int kMenuPixelSize = 12;

// Makes designFont() the application's font, so that every window, dialog
// and menu is drawn in the same face, whatever the locale.
void applyDesignFont(QApplication& app);

} // namespace platform
