#pragma once
// Library search in the main window: a query field over the drawing list
// (the menu's search item and Ctrl+F) whose matches from the library index
// the browser shows as a folder of their own, "検索: <query>" in the folder
// list. The field stays open while it is emptied; Escape closes it and the
// folder shown before comes back.
#include <QObject>
#include <QStringList>

class MainWindow;
class QEvent;
class QLineEdit;
class QShortcut;
namespace search {
class SearchService;
struct Match;
}

class SearchController : public QObject {
    Q_OBJECT
public:
    // Builds the query field in window's top panel and wires the search item.
    explicit SearchController(MainWindow& window);

    QLineEdit* field() const { return m_field; }
    // True while the field is open.
    bool isOpen() const;
    // Opens the field (and brings the index up to date in the background).
    void open();
    // A new query; an empty one shows nothing new and keeps the field open.
    void queryChanged(const QString& text);
    // Escape: the field closes and the folder shown before comes back.
    void close();
    // Ends a search without showing anything (another folder is chosen).
    void end();
    // Closes the field; the browser goes on showing what it shows.
    void hideField();
    // The status line for the match at index: its description (or its time
    // and name), then its folder within its top folder. False when no search
    // is shown.
    bool showHint(int index);
    // Escape in the field; true when the event was taken.
    bool filterEvent(QObject* watched, QEvent* event);

private:
    void showResults(const QString& query, const QList<search::Match>& matches);

    MainWindow& m_window;
    search::SearchService* m_service = nullptr;
    quint64 m_serial = 0;          // the query whose answer is awaited
    QLineEdit* m_field = nullptr;
    QShortcut* m_escape = nullptr; // Escape anywhere in the window while searching
};
