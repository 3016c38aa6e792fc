#pragma once
// The converter as the windows see it: the names of the window-free
// converter (src/library) under their earlier app:: names, and the one run
// that a window waits for (the --view path at start, before any window is
// shown). The conversion commands run the converter as a job instead
// (ConversionCommands).
#include "library/converter.h"
#include "library/converterjob.h"

#include <QString>

class QWidget;

namespace app {

using library::bundledConverterPath;
using library::convertedDxfPath;
using library::converterArguments;
using library::ConverterOutcome;
using library::converterShown;
using library::converterToUse;
using library::kBundledConverterName;
using library::kConverterMissing;
using library::kFileMissing;
using library::registeredConverterPath;

// Runs the converter at exePath for dwgPath into outputFolder and waits for
// it, ending it (with every process it started) after the time limit.
ConverterOutcome runConverter(const QString& exePath, const QString& dwgPath, const QString& outputFolder);

// The converter run into the conversion folder with the hourglass cursor
// while it runs, and the error box "起動に失敗しました．" titled "エラー"
// (owned by owner) when it cannot be started.
ConverterOutcome DwgToDxf(QWidget* owner, const QString& exepath, const QString& DwgPath, bool shown = false);

} // namespace app
