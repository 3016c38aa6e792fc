#pragma once
#include <QString>
// Pages of 30 drawings.

constexpr int kPageSize = 30;

// Number of pages for count drawings: count div 30, plus one for a partial page.
inline int pageCountOf(int count) { return count / kPageSize + (count % kPageSize > 0 ? 1 : 0); }

// The first index of the page holding index.
inline int pageTopOf(int index) { return index / kPageSize * kPageSize; }

// The page label: page number (from 1), " / ", page count; "0 / 0" without pages.
QString pageLabel(int top, int pageCount);
