#pragma once
// Helpers for tests of the main window: a private program folder with its
// settings file and list of top folders, and the window made on top of them.
#include "app/mainwindow.h"
#include "library/kestrelsettings.h"
#include "drawingtree.h"
#include "scripteddialogs.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The settings file of this run (in the current program folder).
QString settingsFile();

// Writes the settings file of the current program folder.
void writeSettingsFile(const QByteArray& text);

// Writes KestrelTopDirs.txt of the current program folder, one folder a line,
// as UTF-8 without a mark (plain ASCII paths read the same in any code page).
void writeTopDirs(const QStringList& folders);

// The value of key in section of the settings file ("" when absent).
QString storedSetting(const QString& section, const QString& key);

// Makes the main window and waits until it has read the first tree and
// shown the first page's pictures.
std::unique_ptr<MainWindow> makeMainWindow();

// Waits (running the event loop) until the browser's tree walk and the
// pictures of its page are done; false when that took more than 10 s.
bool waitForBrowser(MainWindow& form);

// The hints of the 30 slots.
QStringList slotHints(const MainWindow& form);

// True when every slot shows black at its centre on the window's screen image.
bool slotsLookBlack(MainWindow& form, int first, int last);

// Moves the pointer over a slot's image, as the user resting it there.
void movePointerOverSlot(MainWindow& form, int slot);

// Items of a combo box.
QStringList comboItems(const QComboBox* combo);

// A program folder whose one registered top folder is a fresh library.
struct TopFolderLibrary {
    ProgramHome home;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString top() const { return dir.path(); }
    QString at(const QString& sub) const { return dir.filePath(sub); }
    // The main window over the library (not yet shown).
    std::unique_ptr<MainWindow> open()
    {
        writeTopDirs({top()});
        return makeMainWindow();
    }
};
