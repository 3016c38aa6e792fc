/*
 * Hands every caller the same store, built on first use.
 */
#include "drawingstore.h"

namespace app {

dxf::DxfStore& drawingStore()
{
    static dxf::DxfStore store;
    return store;
}

} // namespace app
