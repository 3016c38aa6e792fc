#pragma once
// Opening a text file for editing: TESSALINE_EDITOR, when set, names a
// program, possibly with arguments of its own ("kate --new-window"), started
// with the file as its last argument; otherwise the desktop's default editor
// for text files (given the file's URL). A path that is not UTF-8 reaches
// the editor command as a link whose name is text (platform::textPathOf),
// the desktop as a URL of its bytes. Tests install a fake.
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

class EditorLauncher {
public:
    virtual ~EditorLauncher() = default;
    // Starts the editor on path without waiting; false when it could not start.
    virtual bool open(const QString& path) = 0;
};

// The program and arguments that a TESSALINE_EDITOR setting starts for path:
// the setting split into words as a shell splits them (blanks, quotes,
// backslashes; no shell runs, nothing is expanded), then path. Empty when the
// setting holds no word.
QStringList editorCommand(const QString& setting, const QString& path);

// The file URL of path, its bytes percent-encoded as they are, so that a name
// that is not UTF-8 (as filenames.h holds it) leads to exactly that file.
QUrl fileUrlOf(const QString& path);

// The launcher in use: the desktop one unless a test installed another.
EditorLauncher& editor();

// Installs launcher (not owned); nullptr goes back to the desktop one.
void setEditor(EditorLauncher* launcher);

} // namespace platform
