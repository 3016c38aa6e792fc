#pragma once
// The drawings of a whole library tree.
#include "library/folderscan.h"

#include <QString>
#include <QStringList>

// Every file below top at any depth (top included) whose name matches one of
// exts (any letter case) and is longer than five characters, so that names
// such as "a.dwg" and "a.dxf" are left out. Full paths, sorted; linked
// folders are not followed.
QStringList treeDrawings(const QString& top, const QStringList& exts = drawingExtensions(true));
