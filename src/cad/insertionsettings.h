#pragma once
// The insertion settings: whether the insertion items use a command or a
// LISP function, which of two functions, their names and options, and the
// add-on file that the load item loads. Only lspName is kept in the settings
// file; the others start off or empty with each run.
#include <QString>

namespace cad {

struct InsertionSettings {
    QString lspName;              // the add-on file: a bare name (program folder) or a path
    QString funcName1;            // LISP function of the item "分解＋パージ"
    QString funcName2;            // LISP function of the item "配線カット＋繰り返し"
    bool cutFlag = false;         // "線分カット"
    bool repeatFlag = false;      // "挿入繰り返し"
    bool expFlag = false;         // "分解"
    bool purgeFlag = false;       // "パージ"
    bool useLspFlag = false;      // a LISP function rather than a command
    bool useFunc1Flag = false;    // function 1 rather than function 2
    bool useFunc2Flag = false;
};

} // namespace cad
