#pragma once
// Description files: "KestrelHint.txt" in a drawing folder, one line per
// drawing, the drawing's key (its file name without extension) then its
// description. Line parsing, lookup and the update that keeps a file in step
// with the folder's drawings, as plain routines.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace library {

// The description file's name.
inline const QString kHintFileName = QStringLiteral("KestrelHint.txt");

// The description file of folder (with or without a trailing "/").
QString hintFilePath(const QString& folder);

// The fields of a line: the drawing name up to the first comma, then the
// description, the rest of the line; blanks and control characters (code 1
// to 32) around either are dropped, those inside kept. A field that begins
// with a double quote runs to the closing one, a doubled quote inside
// standing for one (what follows the closing quote up to the comma, or to the
// end for the description, is no part of it). NUL ends the line. No field
// for a blank line, one for a line without a comma (it describes nothing).
QStringList splitHintLine(QStringView line);

// text with the ASCII letters a to z upper-cased, nothing else changed.
QString asciiUpper(QStringView text);

// The key of a drawing file name: the name without its extension, ASCII
// upper case; for a name that is not UTF-8, of its display name
// (platform::displayFileName).
QString drawingKey(const QString& fileName);

// The description of the drawing with key among lines: the second field of
// the first line with at least two fields whose first field (ASCII upper case)
// is key; nothing when no line describes it. An empty result is a drawing
// described with an empty text.
std::optional<QString> findDescription(const QStringList& lines, const QString& key);

// text as one field of a line: as it is, or in double quotes (inner quotes
// doubled) when it holds a blank, a control character, a comma or a quote,
// so that it reads back as it is, also with older versions that cut fields
// at blanks.
QString quoteHintField(const QString& text);

// The line the program writes for a drawing: key, ",", file name (its
// display name), each quoted when it needs to be.
QString newHintLine(const QString& fileName);

// Brings lines up to date with the drawings (file names) of a folder: lines
// whose drawing is gone are commented out with "//" (comment lines stay as
// they are), and a line is appended for every drawing no line names yet.
// True when anything changed.
bool updateHintLines(QStringList& lines, const QStringList& drawings);

// What makeOrUpdateHintFile did.
enum class HintFileOutcome {
    Updated,     // the existing file was brought up to date and saved
    Created,     // a new file was written after confirmation
    Declined,    // the confirmation was answered No; nothing written
    NoDrawings,  // no file and no drawings: nothing to do
    ReadFailed,  // the file exists but could not be read
    WriteFailed, // the file could not be written
};

// Makes or updates the description file at path for drawings. A new file is
// written only when confirmNew() answers true; it is written in UTF-8 with
// its mark, an existing one in the encoding it was read in.
HintFileOutcome makeOrUpdateHintFile(const QString& path, const QStringList& drawings,
                                     const std::function<bool()>& confirmNew);

// The status-line time stamp of a file time: "[yyyy/MM/dd hh:mm:ss] ".
QString statusTimeStamp(const QDateTime& time);

} // namespace library
