#pragma once
// The folders the program keeps its own files in.
//
// The program folder holds the settings file and the list of top folders:
// TESSALINE_HOME when set, else the executable's folder when it is writable,
// else $XDG_CONFIG_HOME/tessaline. The conversion folder, "convert" inside
// the program folder, receives the converter's DXF files; it belongs to the
// program alone, so clearing it can never touch a user's files.
#include <QString>

namespace platform {

// The executable's folder (no trailing slash).
QString executableFolder();

// The program folder (no trailing slash); made when missing.
QString programFolder();

// The conversion folder (no trailing slash); made when missing.
QString conversionFolder();

// The settings file: the executable's base name with ".ini" in the program folder.
QString settingsFilePath();

// Deletes every regular file named "*.dxf" (any letter case) directly in
// folder; links, folders and special files are left. Failures are ignored.
// Returns how many files were deleted.
int deleteDxfFiles(const QString& folder);

} // namespace platform
