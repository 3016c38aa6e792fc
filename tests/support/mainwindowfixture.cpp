/*
 * Prepares the program folder's files, makes the main window, waits for its background work, and
 * reaches its controls by object name. The files must be written before makeMainWindow, because
 * the window reads them as it is created. Most helpers that touch controls go through ui(), which
 * looks the whole set up again on each call. The pointers it hands out belong to the window and
 * are valid only as long as it lives.
 */
#include "mainwindowfixture.h"

#include "platform/folders.h"
#include "platform/inifile.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

namespace {

// Searches all descendants of the window, and a control of the right name but another type counts
// as not found. qFatal ends the test program at once, so callers never get a null pointer.
template <class T>
T* named(const MainWindow& form, const QString& name)
{
    T* found = form.findChild<T*>(name);
    if (!found)
        qFatal("the main window has no %s", qPrintable(name));
    return found;
}

} // namespace

MainWindowControls::MainWindowControls(const MainWindow& form)
{
// The field name doubles as the object name: (QLabel, pageLabel) becomes pageLabel =
// named<QLabel>(form, "pageLabel"). Renaming a field or a control therefore means renaming the
// other too.
#define TESSALINE_FIND(type, name) name = named<type>(form, QStringLiteral(#name))
    TESSALINE_FIND(QWidget, topPanel);
    TESSALINE_FIND(platform::DropDownComboBox, topFolderList);
    TESSALINE_FIND(platform::DropDownComboBox, folderList);
    TESSALINE_FIND(platform::DropDownComboBox, drawingList);
    TESSALINE_FIND(QLineEdit, searchField);
    TESSALINE_FIND(QPushButton, addTopFolderButton);
    TESSALINE_FIND(QPushButton, removeTopFolderButton);
    TESSALINE_FIND(QLabel, pageLabel);
    TESSALINE_FIND(platform::SpeedButton, pageBack);
    TESSALINE_FIND(platform::SpeedButton, pageForward);
    TESSALINE_FIND(QWidget, gridPanel);
    TESSALINE_FIND(platform::ShapeBox, gridBackground);
    TESSALINE_FIND(QWidget, bottomPanel);
    TESSALINE_FIND(platform::StatusLine, statusLine);
    TESSALINE_FIND(QPushButton, cancelButton);
    TESSALINE_FIND(QTimer, pageRepeatTimer);
    TESSALINE_FIND(QWidget, slotFrame);
    TESSALINE_FIND(QMenu, popupMenu);
    TESSALINE_FIND(QMenu, previewModeMenu);
    TESSALINE_FIND(QAction, searchItem);
    TESSALINE_FIND(QAction, previewModeItem);
    TESSALINE_FIND(QAction, previewFitItem);
    TESSALINE_FIND(QAction, previewAsIsItem);
    TESSALINE_FIND(QAction, showDxfItem);
    TESSALINE_FIND(QAction, backgroundPicturesItem);
    TESSALINE_FIND(QAction, registerConverterItem);
    TESSALINE_FIND(QAction, showConverterItem);
    TESSALINE_FIND(QAction, viewDrawingItem);
    TESSALINE_FIND(QAction, folderBitmapsItem);
    TESSALINE_FIND(QAction, treeBitmapsItem);
    TESSALINE_FIND(QAction, targetCadItem);
    TESSALINE_FIND(QAction, insertionSettingsItem);
    TESSALINE_FIND(QAction, editDescriptionsItem);
    TESSALINE_FIND(QAction, loadLispItem);
    TESSALINE_FIND(QAction, insertCommandItem);
    TESSALINE_FIND(QAction, insertExplodedItem);
    TESSALINE_FIND(QAction, insertCutRepeatItem);
    TESSALINE_FIND(QAction, widthPlusItem);
    TESSALINE_FIND(QAction, widthMinusItem);
    TESSALINE_FIND(QAction, heightPlusItem);
    TESSALINE_FIND(QAction, heightMinusItem);
    TESSALINE_FIND(QAction, aboutItem);
#undef TESSALINE_FIND
    // Object names count from 1 and the arrays from 0, so slotPanels[0] is "slotPanel1".
    for (int i = 0; i < MainWindow::kSlotCount; ++i) {
        slotPanels[i] = named<platform::BevelPanel>(form, QStringLiteral("slotPanel%1").arg(i + 1));
        slotImages[i] = named<platform::ImageBox>(form, QStringLiteral("slotImage%1").arg(i + 1));
    }
}

void chooseFolder(MainWindow& form, int index)
{
    platform::DropDownComboBox* list = ui(form).folderList;
    list->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand.
    emit list->activated(index);
}

QString settingsFile() { return platform::settingsFilePath(); }

void writeSettingsFile(const QByteArray& text) { writeFixtureFile(settingsFile(), text); }

void writeTopDirs(const QStringList& folders)
{
    // Each folder ends with a newline, the last one too; an empty list leaves an empty file.
    QByteArray bytes;
    for (const QString& folder : folders)
        bytes += folder.toUtf8() + "\n";
    writeFixtureFile(topDirsFilePath(), bytes);
}

QString storedSetting(const QString& section, const QString& key)
{
    return platform::IniFile(settingsFile()).readString(section, key, QString());
}

std::unique_ptr<MainWindow> makeMainWindow()
{
    auto form = std::make_unique<MainWindow>();
    // The result of the wait is dropped, so the window is returned even when the 10 s ran out.
    waitForBrowser(*form);
    return form;
}

bool waitForBrowser(MainWindow& form)
{
    const library::LibraryBrowser& browser = form.browser();
    // Both conditions must hold in the same check, so a finished walk with pictures still pending
    // keeps waiting. qWaitFor handles events between checks and returns as soon as the condition
    // holds.
    return QTest::qWaitFor([&] { return !browser.scanning() && !browser.picturesPending(); }, 10000);
}

QStringList slotHints(const MainWindow& form)
{
    QStringList hints;
    // The loop's range is a member of the temporary that ui() returns, which keeps that whole
    // object alive until the loop ends.
    for (const platform::ImageBox* image : ui(form).slotImages)
        hints.append(image->hint());
    return hints;
}

bool slotsLookBlack(MainWindow& form, int first, int last)
{
    const QImage shot = form.grab().toImage();
    // The range includes last, and the first centre pixel that is not pure black ends the check.
    for (int i = first; i <= last; ++i) {
        const platform::ImageBox* image = ui(form).slotImages[i];
        const QPoint centre = image->mapTo(&form, image->rect().center());
        // Logical coordinates are scaled to the device pixels of the grabbed image: at a ratio of
        // 1.5, (100, 50) becomes (150, 75).
        if (shot.pixelColor(centre * shot.devicePixelRatio()) != QColor(Qt::black))
            return false;
    }
    return true;
}

QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

void movePointerOverSlot(MainWindow& form, int slot)
{
    platform::ImageBox* image = ui(form).slotImages[slot];
    const QPoint at(5, 5);
    // The global position is derived from the local one so that both name the same spot, whichever
    // the handler reads.
    QMouseEvent move(QEvent::MouseMove, at, image->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(image, &move);
}
