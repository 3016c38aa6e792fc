#pragma once
// The drawings a tree conversion works through.
#include <QString>
#include <QStringList>

// Every file below top at any depth (top included) whose name matches
// "*.dwg" (any letter case) and is longer than five characters, so that a
// name such as "a.dwg" is left out. Full paths, sorted; linked folders are
// not followed.
QStringList treeDrawings(const QString& top);
