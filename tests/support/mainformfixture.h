#pragma once
// Helpers for tests of the main window: a private program folder with its
// settings file and list of top folders, and the window made on top of them.
#include "app/kestrelmainform.h"
#include "drawingtree.h"
#include "scripteddialogs.h"

#include <QByteArray>
#include <QStringList>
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

// Makes the main window (its creation scans the first top folder).
std::unique_ptr<TKestrelMainForm> makeMainForm();

// The hints of the 30 slots.
QStringList slotHints(const TKestrelMainForm& form);

// True when every slot shows black at its centre on the window's screen image.
bool slotsLookBlack(TKestrelMainForm& form, int first, int last);

// Moves the pointer over a slot's image, as the user resting it there.
void movePointerOverSlot(TKestrelMainForm& form, int slot);

// Items of a combo box.
QStringList comboItems(const QComboBox* combo);
