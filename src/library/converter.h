#pragma once
// The DWG-to-DXF converter: which program converts, the command line it is
// given and the file it is expected to write. Any program that speaks the
// converter's command line can be registered; without one, the program's own
// tessaline-dwg2dxf (installed beside the executable) is used.
//
// Command line, one argument each (never through a shell):
//   input folder, output folder, "ACAD2000", "DXF", "0" (no recursion),
//   "0" (no audit), the drawing's file name (exactly this one file).
// The converter writes <output folder>/<drawing's base name>.dxf.
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace library {

// What the user is told when there is no converter to run, and, after a
// path and a line feed, when a drawing or the DXF expected of the converter
// is not there.
inline const QString kConverterMissing = QStringLiteral("ODAFileConverter.exe が見つかりません．");
inline const QString kFileMissing = QStringLiteral("ファイルが見つかりません．");

// The name of the bundled converter's launcher.
inline constexpr const char* kBundledConverterName = "tessaline-dwg2dxf";

// A converter still running this long after it started is ended with every
// process it started: long enough for any drawing a converter can convert.
inline constexpr int kConversionTimeLimitMs = 60000;

// The seven arguments for converting dwgPath into outputFolder.
QStringList converterArguments(const QString& dwgPath, const QString& outputFolder);

// The DXF the converter is expected to write for dwgPath into outputFolder:
// the drawing's file name with its last extension replaced by ".dxf".
QString convertedDxfPath(const QString& dwgPath, const QString& outputFolder);

// Whether the converter is started shown: when asked for (the check mark of
// "変換中 ODAFileConverter を表示"), or when the drawing's folder or the output
// folder is a file-system root. Shown means the converter keeps the
// program's display and its standard output goes to the program's own;
// hidden means a Qt-based converter gets the offscreen platform (no window)
// and its standard output is discarded.
bool converterShown(bool showWanted, const QString& dwgPath, const QString& outputFolder);

// Sets the path field of a request to the serving converter
// ("tessaline-dwg2dxf --serve", field "input" or "output"): the path as text
// when it is UTF-8, else field + "_bytes" with the base64 of its bytes, so
// that a name that is not UTF-8 is passed on byte for byte.
void setServeRequestPath(QJsonObject& request, const QString& field, const QString& path);

// The bundled converter beside the executable; empty when it is not there.
QString bundledConverterPath();

// The converter registered in the program's settings file ([ODA] FullName of
// Tessaline.ini in the program folder); empty when none is registered.
QString registeredConverterPath();

// The converter to run: the registered one whenever one is registered (even
// when it no longer exists), else the bundled one.
QString converterToUse(const QString& registered);

} // namespace library
