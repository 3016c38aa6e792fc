#pragma once
// Loading LISP, VBScript and command-script files into the automation CAD.
#include "cad/cadautomation.h"

namespace cad {

// True when path names a file that can be loaded: it exists and is a file
// (a folder named like an add-on, "dir.lsp", is none).
bool isLoadableFile(const QString& path);

// Loads the file by its extension (any letter case): ".lsp" with the command
// "LSP" option "L", ".vbs" with "-VBS", ".scr" line by line (RunScriptFile);
// other extensions send nothing. A load is followed by a wait (200 ms, 500 ms
// for a script) before then runs. False when nothing was sent: the file is
// missing or no file, the extension unknown, a call failed, or the path
// cannot be typed at a prompt (see isPromptSafe; then nothing is sent at all).
void LoadCadFile(CadJob& job, const CadApplication& App, const QString& FileName, Then<bool> then);

// Sends the script file line by line (see scriptLineCommand) after bringing
// the CAD's main window to the front; the first failed send ends it.
void RunScriptFile(CadJob& job, const CadApplication& App, const QString& FileName, Then<bool> then);

// The command that loads the file, by its extension; empty for other
// extensions and for paths that cannot be typed at a prompt.
std::optional<QString> loadCommandText(const QString& fileName);

// True when the file would be loaded by a command (".lsp", ".vbs") but its
// path cannot be typed at a prompt.
bool loadRefusesPath(const QString& fileName);

} // namespace cad
