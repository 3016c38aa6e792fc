#pragma once
// The program's names and captions.
#include <QString>

namespace appinfo {

// The application title (also the title of the program's message boxes).
inline QString applicationTitle() { return QStringLiteral("Kestrel 1.2"); }

// The main window's designed caption.
inline QString mainCaption() { return QStringLiteral("Kestrel 1.4 [ nanoCAD 5.0 ]"); }

// The name the splash shows.
inline QString splashName() { return QStringLiteral("Tessaline.exe"); }

// The About box's second line.
QString aboutLine();

} // namespace appinfo
