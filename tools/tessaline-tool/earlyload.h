#pragma once
// The drawing of a command loaded into keptStore() while Qt starts. Reading
// and preparing a drawing need no application object, and making one (the
// platform plug-in, the font configuration) takes a good part of a short
// run, so a command that will load a DXF drawing starts loading it on a
// thread of its own before main makes the application, and takes the
// outcome where it would have loaded it.
#include "dxf/loaddrawing.h"

#include <QString>

namespace platform {
class ReportSink;
}

// Starts loading the drawing at path into keptStore(). Only the first call
// of a run starts anything.
void startKeptLoad(const QString& path);

// Loads the drawing at path into keptStore() and prepares it, as
// dxf::loadDrawing: the load started for path, once it has ended (its
// reports then reach reports in their order), else a load made now.
bool loadKeptDrawing(const QString& path, platform::ReportSink& reports,
                     dxf::DrawingLoadTimes* times = nullptr);

// Waits for a load that was started and not taken, so that nothing runs
// after main. Main calls it on its way out.
void endKeptLoad();
