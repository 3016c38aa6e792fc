#pragma once
// Paths of the project's own tree and of the shared corpus beside it.
#include <QString>

namespace testpaths {

inline QString sourceDir() { return QStringLiteral(TESSALINE_SOURCE_DIR); }

// ../shared/corpus seen from the project root.
inline QString corpusDir() { return sourceDir() + QStringLiteral("/../shared/corpus"); }

} // namespace testpaths
