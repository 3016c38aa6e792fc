#pragma once
// The program's one drawing store: the viewer and the thumbnail builder both
// load into it, so building a thumbnail replaces the drawing the viewer holds.
#include "dxf/store.h"

namespace app {

dxf::DxfStore& drawingStore();

} // namespace app
