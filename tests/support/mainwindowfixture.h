#pragma once
// Helpers for tests of the main window: a private program folder with its
// settings file and list of top folders, and the window made on top of them.
#include "app/mainwindow.h"
#include "library/kestrelsettings.h"
#include "drawingtree.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The main window's controls and menu items, found by their object names.
struct MainWindowControls {
    explicit MainWindowControls(const MainWindow& form);

    QWidget* topPanel;
    platform::DropDownComboBox* topFolderList;
    platform::DropDownComboBox* folderList;
    platform::DropDownComboBox* drawingList;
    QLineEdit* searchField;
    QPushButton* addTopFolderButton;
    QPushButton* removeTopFolderButton;
    QLabel* pageLabel;
    platform::SpeedButton* pageBack;
    platform::SpeedButton* pageForward;
    QWidget* gridPanel;
    platform::ShapeBox* gridBackground;
    QWidget* bottomPanel;
    platform::StatusLine* statusLine;
    QPushButton* cancelButton;
    QTimer* pageRepeatTimer;
    QWidget* slotFrame;
    std::array<platform::BevelPanel*, MainWindow::kSlotCount> slotPanels;
    std::array<platform::ImageBox*, MainWindow::kSlotCount> slotImages;

    QMenu* popupMenu;
    QMenu* previewModeMenu;
    QAction* searchItem;
    QAction* previewModeItem;
    QAction* previewFitItem;
    QAction* previewAsIsItem;
    QAction* showDxfItem;
    QAction* backgroundPicturesItem;
    QAction* registerConverterItem;
    QAction* showConverterItem;
    QAction* viewDrawingItem;
    QAction* folderBitmapsItem;
    QAction* treeBitmapsItem;
    QAction* targetCadItem;
    QAction* insertionSettingsItem;
    QAction* editDescriptionsItem;
    QAction* loadLispItem;
    QAction* insertCommandItem;
    QAction* insertExplodedItem;
    QAction* insertCutRepeatItem;
    QAction* widthPlusItem;
    QAction* widthMinusItem;
    QAction* heightPlusItem;
    QAction* heightMinusItem;
    QAction* aboutItem;
};
inline MainWindowControls ui(const MainWindow& form) { return MainWindowControls(form); }

// Chooses the folder at index of the folder list, as the user does.
void chooseFolder(MainWindow& form, int index);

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
