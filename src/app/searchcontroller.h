#pragma once
// The query field of the library search in the main window: a field over the
// drawing list (the menu's search item and Ctrl+F) whose text goes to the
// browser as the query; the browser asks the library index and shows the
// matches as a folder of their own, "検索: <query>" in the folder list. The
// field stays open while it is emptied; Escape closes it and the folder
// shown before comes back.
#include <QObject>

class QAction;
class QEvent;
class QLineEdit;
class QShortcut;
class QWidget;
namespace library {
class LibraryBrowser;
}

class SearchController : public QObject {
    Q_OBJECT
public:
    // Builds the query field ("searchField") over overlaid, in its parent,
    // wires searchItem to open it and Escape in window to close it.
    SearchController(QWidget* window, QWidget* overlaid, QAction* searchItem, library::LibraryBrowser& browser);

    // True while the field is open.
    bool isOpen() const;
    // Opens the field (and brings the index up to date in the background).
    void open();
    // Escape: the field closes and the folder shown before comes back.
    void close();
    // Ends a search without showing anything (another folder is chosen).
    void end();
    // Closes the field; the browser goes on showing what it shows.
    void hideField();
    // Escape in the field; true when the event was taken.
    bool filterEvent(QObject* watched, QEvent* event);

private:
    library::LibraryBrowser& m_browser;
    QLineEdit* m_field = nullptr;
    QShortcut* m_escape = nullptr; // Escape anywhere in the window while searching
};
