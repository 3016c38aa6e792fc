#pragma once
// The DWG-to-DXF converter: which program converts, the command line it is
// given, and the run that waits for it while events are pumped. Any program
// that speaks the converter's command line can be registered; without one,
// the program's own tessaline-dwg2dxf (installed beside the executable) is
// used.
//
// Command line, one argument each (never through a shell):
//   input folder, output folder, "ACAD2000", "DXF", "0" (no recursion),
//   "0" (no audit), the drawing's file name (the filter naming one file).
// The converter writes <output folder>/<drawing's base name>.dxf.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace app {

// What the user is told when there is no converter to run, and, after a
// path and a line feed, when a drawing or the DXF expected of the converter
// is not there.
inline const QString kConverterMissing = QStringLiteral("ODAFileConverter.exe が見つかりません．");
inline const QString kFileMissing = QStringLiteral("ファイルが見つかりません．");

// The name of the bundled converter's launcher.
inline constexpr const char* kBundledConverterName = "tessaline-dwg2dxf";

// The seven arguments for converting dwgPath into outputFolder.
QStringList converterArguments(const QString& dwgPath, const QString& outputFolder);

// The DXF the converter is expected to write for dwgPath into outputFolder:
// the drawing's file name with its last extension replaced by ".dxf".
QString convertedDxfPath(const QString& dwgPath, const QString& outputFolder);

// Whether the converter is started shown: when asked for (the check mark of
// "変換中 ODAFileConverter を表示"), or when the drawing's folder or the output
// folder is a file-system root. Shown means the converter keeps the
// program's display and its output goes to the program's own standard
// output and error; hidden means a Qt-based converter gets the offscreen
// platform (no window) and its output is discarded.
bool converterShown(bool showWanted, const QString& dwgPath, const QString& outputFolder);

// The bundled converter beside the executable; empty when it is not there.
QString bundledConverterPath();

// The converter registered in the program's settings file ([ODA] FullName of
// Tessaline.ini in the program folder); empty when none is registered.
QString registeredConverterPath();

// The converter to run: the registered one whenever one is registered (even
// when it no longer exists), else the bundled one.
QString converterToUse(const QString& registered);

enum class ConverterOutcome {
    Finished,       // the converter ran and ended by itself
    FailedToStart,  // it could not be started
    Stopped,        // a stop was requested and the converter was ended
    Abandoned,      // the program is closing: the wait was given up, the converter ended
};

struct ConverterWait {
    bool shown = false;
    // Asked after every pump: true asks the converter to stop. It gets
    // graceMs to end by itself (so that a conversion under way completes),
    // then it is ended.
    std::function<bool()> stopRequested;
    int graceMs = 2000;
    // Asked after every pump: true ends the converter and the wait at once.
    std::function<bool()> abandon;
};

// Runs the converter at exePath for dwgPath into outputFolder and waits for
// it, pumping events about once a millisecond. No time limit of its own.
ConverterOutcome runConverter(const QString& exePath, const QString& dwgPath,
                              const QString& outputFolder, const ConverterWait& wait = {});

// The converter run as the program's windows run it: into the conversion
// folder, with the hourglass cursor while it runs, and the error box
// "起動に失敗しました．" titled "エラー" (owned by owner) when it cannot be
// started.
ConverterOutcome DwgToDxf(QWidget* owner, const QString& exepath, const QString& DwgPath,
                          const ConverterWait& wait = {});

// Converts dwgPath with the converter to use (registered, else bundled) into
// outputFolder, without any window, ending the converter after timeLimitMs.
// Returns the DXF written, or empty when there is none.
QString convertWithoutWindow(const QString& dwgPath, const QString& outputFolder, int timeLimitMs);

} // namespace app
