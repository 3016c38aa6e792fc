#pragma once
// The drawing store of a command that loads one drawing and ends. It is left
// to the end of the process, which gives its memory back at once: freeing a
// large drawing's records one by one takes longer than drawing them. Each
// command takes it at most once per run.
#include "dxf/store.h"

inline dxf::DxfStore& keptStore()
{
    static dxf::DxfStore* const store = new dxf::DxfStore;
    return *store;
}
