#pragma once
// What the status line says of a drawing, and the descriptions of a folder.
//
// The rule: a drawing's description when it has one, else its file time and
// name; a drawing described with an empty text leaves the line as it is.
//
// FolderDescriptions keeps the description file of one folder: it is read
// once and read again only when its time or size changes (an edit in the
// editor shows at the next pointing), or once forget() was called (the
// folder was listed again).
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace library {

// The status-line text of a drawing named name (a file name, shown by its
// display name): description when it is not empty; nothing for an empty
// description (the line keeps its text); without description the time stamp
// of modified and the name, or nothing when modified is invalid (no file).
std::optional<QString> drawingStatusText(const std::optional<QString>& description,
                                         const QDateTime& modified, const QString& name);

class FolderDescriptions {
public:
    // What finding a description met.
    struct Lookup {
        std::optional<QString> description;  // nothing: the drawing is not described
        bool readFailed = false;             // the file exists and could not be read
    };

    // The description of drawing (a file name) in folder (with a trailing
    // "/") from the folder's description file.
    Lookup find(const QString& folder, const QString& drawing);
    // The next find reads the file again.
    void forget();
    // How often a description file was read (for tests of the cache).
    int reads() const { return m_reads; }

private:
    QString m_folder;          // the folder whose lines are kept; empty: none
    bool m_exists = false;
    qint64 m_size = -1;
    QDateTime m_modified;
    QStringList m_lines;
    int m_reads = 0;
};

} // namespace library
