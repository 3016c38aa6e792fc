#pragma once
// A small drawing library in a temporary folder and an index file of its
// own, for the tests of the library index.
#include "library/librarysearch.h"
#include "search/libraryindex.h"
#include "support/drawingtree.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace searchtest {

// Sets the modification time of path (file or folder).
inline bool setModified(const QString& path, const QDateTime& time)
{
    const timespec t{time.toSecsSinceEpoch(), long(time.time().msec()) * 1000000L};
    const timespec times[2] = {t, t};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Moves every time of the last minute in the tree under root back to time,
// so that the index trusts them (it checks times of the last moments again)
// while older times stay as they were.
inline void ageTree(const QString& root, const QDateTime& time)
{
    const QDateTime recent = QDateTime::currentDateTime().addSecs(-60);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    paths.append(root);
    for (const QString& path : paths)
        if (QFileInfo(path).lastModified() > recent)
            setModified(path, time);
}

// A library tree and an index file beside it.
class Library {
public:
    Library() { QDir().mkpath(top()); }
    QString top() const { return m_dir.filePath(QStringLiteral("lib")); }
    QString at(const QString& relative) const { return top() + u'/' + relative; }
    QString indexPath() const { return m_dir.filePath(QStringLiteral("cache/index.sqlite")); }

    void drawing(const QString& relative, const QByteArray& bytes = {})
    {
        writeFixtureFile(at(relative), bytes);
    }
    void hint(const QString& folder, const QByteArray& bytes)
    {
        writeFixtureFile(at(folder) + QStringLiteral("/KestrelHint.txt"), bytes);
    }
    // Each call gives what changed since the last one a time of its own, an
    // hour or more ago.
    void age() { ageTree(top(), QDateTime::currentDateTime().addSecs(-3600 + m_ages++)); }

private:
    QTemporaryDir m_dir;
    int m_ages = 0;
};

// The names of matches, in order.
inline QStringList namesOf(const std::vector<search::Match>& matches)
{
    QStringList names;
    for (const search::Match& m : matches)
        names.append(m.name);
    return names;
}

inline QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace searchtest
