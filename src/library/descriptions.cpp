/*
 * Picks the status text for a drawing and looks its description up in lines cached for one folder.
 * Each find checks the file's status first and reads its text only when something differs.
 */
#include "descriptions.h"

#include "library/hintfile.h"
#include "platform/filenames.h"
#include "platform/textfile.h"

namespace library {

std::optional<QString> drawingStatusText(const std::optional<QString>& description,
                                         const QDateTime& modified, const QString& name)
{
    // An empty description returns nothing and does not fall through to the time stamp.
    if (description)
        return description->isEmpty() ? std::nullopt : description;
    if (!modified.isValid())
        return std::nullopt;
    return statusTimeStamp(modified) + platform::displayFileName(name);
}

FolderDescriptions::Lookup FolderDescriptions::find(const QString& folder, const QString& drawing)
{
    const QString path = hintFilePath(folder);
    const platform::FileStatus file = platform::fileStatus(path);
    const bool same = folder == m_folder && file.exists == m_exists && file.size == m_size
                      && file.modified == m_modified;
    if (!same) {
        // Dropping the old state first means a failed read leaves no lines of another folder
        // behind.
        forget();
        if (file.exists) {
            platform::TextContent content;
            ++m_reads;
            if (!platform::readTextFile(path, content))
                return {std::nullopt, true};  // read again at the next pointing
            m_lines = content.lines;
        }
        // A missing file is remembered too, so later finds skip the reading step until it appears.
        m_folder = folder;
        m_exists = file.exists;
        m_size = file.size;
        m_modified = file.modified;
    }
    if (!m_exists)
        return {};
    return {findDescription(m_lines, drawingKey(drawing)), false};
}

void FolderDescriptions::forget()
{
    m_folder.clear();
    m_exists = false;
    m_size = -1;
    m_modified = QDateTime();
    m_lines.clear();
}

} // namespace library
