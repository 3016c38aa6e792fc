#pragma once
// Opening a text file for editing: TESSALINE_EDITOR, when set, names a
// program started with the file as its one argument; otherwise the desktop's
// default editor for text files. Tests install a fake.
#include <QString>

namespace platform {

class EditorLauncher {
public:
    virtual ~EditorLauncher() = default;
    // Starts the editor on path without waiting; false when it could not start.
    virtual bool open(const QString& path) = 0;
};

// The launcher in use: the desktop one unless a test installed another.
EditorLauncher& editor();

// Installs launcher (not owned); nullptr goes back to the desktop one.
void setEditor(EditorLauncher* launcher);

} // namespace platform
