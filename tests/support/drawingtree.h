#pragma once
// Folder fixtures for tests: a private program folder (TESSALINE_HOME) and
// trees of drawing files.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary program folder, set as TESSALINE_HOME while the object lives.
class ProgramHome {
public:
    ProgramHome();
    ~ProgramHome();
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    QString path() const { return m_dir.path(); }
    // A file in the program folder.
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

// Writes a file (making its folders); false on failure.
bool writeFixtureFile(const QString& path, const QByteArray& bytes = {});

// Makes count empty drawings "<prefix>001.dwg", ... in folder; returns their names.
QStringList makeDrawings(const QString& folder, int count,
                         const QString& prefix = QStringLiteral("d"));

// The whole content of a file (empty when missing).
QByteArray readFixtureFile(const QString& path);
