/*
 * Swaps TESSALINE_HOME for the life of an object, and reads and writes whole files for the tests.
 */
#include "drawingtree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ProgramHome::ProgramHome()
    : m_previous(qgetenv("TESSALINE_HOME"))
    , m_hadPrevious(qEnvironmentVariableIsSet("TESSALINE_HOME"))
{
    qputenv("TESSALINE_HOME", m_dir.path().toLocal8Bit());
}

ProgramHome::~ProgramHome()
{
    // qgetenv returns empty bytes for an unset variable as well as an empty one, so the flag
    // decides between restoring and unsetting.
    if (m_hadPrevious)
        qputenv("TESSALINE_HOME", m_previous);
    else
        qunsetenv("TESSALINE_HOME");
}

bool writeFixtureFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList makeDrawings(const QString& folder, int count, const QString& prefix)
{
    QStringList names;
    QDir().mkpath(folder);
    for (int i = 1; i <= count; ++i) {
        // The number is padded to three digits: 7 with prefix "d" gives "d007.dwg", and 1000
        // simply grows to four.
        const QString name = QStringLiteral("%1%2.dwg").arg(prefix).arg(i, 3, 10, QLatin1Char('0'));
        writeFixtureFile(folder + QLatin1Char('/') + name);
        names.append(name);
    }
    return names;
}

QByteArray readFixtureFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
