#pragma once
// The target CADs of the insertion items (AutoCAD, BricsCAD, IJCAD) and the
// typing of a command into them: the running command is cancelled first.
#include "cad/cadbus.h"

namespace cad {

struct CommandTarget {
    QString captionPart;                                    // looked for in the target caption
    void (*send)(CadJob& job, const QString& text, Then<bool> then);
    char16_t cancel;                                        // typed first to end a running command
    QString notFound;                                       // shown when no usable window was found
};

// The target named by the caption of the target item, the first of
// "Auto", "Brics", "IJ" that it contains; null before a target is chosen.
const CommandTarget* commandTargetOf(const QString& caption);

// Types the target's cancel character, waits 100 ms and types text (each
// send looks for the CAD's window anew). then runs with false, after nothing
// more was sent, when the cancel found no usable window; else with true.
void typeCommand(CadJob& job, const CommandTarget& target, const QString& text, Then<bool> then);

} // namespace cad
