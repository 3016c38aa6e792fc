#pragma once
// The browser's model: the registered top folders, the folders of the chosen
// tree that hold drawings, the drawings of the current folder, the page of 30
// of them shown in the grid, the thumbnail mode and the search shown as a
// folder of its own. Windows show it and call it; it shows nothing.
//
// Long work runs on jobs (library::Job): the walk of a tree and the pictures
// of a page. A newer walk or page makes an older run's results void (the
// job's stamp), so the window never waits and never sees stale slots.
#include "library/descriptions.h"
#include "library/job.h"
#include "search/libraryindex.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <array>
#include <functional>

namespace search {
class SearchService;
}

namespace library {

class BackgroundPictures;

class LibraryBrowser : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 30;

    // Turns the drawing at path into the picture of a slot of the given size
    // (black where nothing is drawn); clip crops it to its content. Runs on a
    // worker thread.
    using PictureSource = std::function<QImage(const QString& path, QSize size, bool clip)>;
    // The program's picture chain: the drawing's preview, else its .bmp, else its .png.
    static QImage slotPicture(const QString& path, QSize size, bool clip);

    explicit LibraryBrowser(QObject* parent = nullptr);
    // Voids every job and waits for the workers to let go.
    ~LibraryBrowser() override;

    // ---- top folders --------------------------------------------------------
    const QStringList& topFolders() const { return m_topFolders; }
    int currentTop() const { return m_currentTop; }
    QString topFolder() const;
    // Replaces the list (kept in the given order); nothing is chosen.
    void setTopFolders(const QStringList& folders);
    // Registers folder in its sorted place and chooses it; false (nothing
    // changes) when it is registered already, letter case ignored.
    bool registerTopFolder(const QString& folder);
    // Drops the top folder at index and chooses the first one left.
    void removeTopFolder(int index);
    // Chooses the top folder at index and walks its tree on a worker; the
    // folder list fills when the walk ends and its first folder is shown.
    void chooseTopFolder(int index);
    // The start of the program: the top folder topDir (letter case ignored;
    // else the first) and, once its tree is read, the folder subDir in it.
    void openStart(const QString& topDir, const QString& subDir);

    // Walks the chosen top folder's tree again (new folders and drawings);
    // the folder and the drawing shown are shown again when still there.
    void rescan();

    // ---- folders of the tree ------------------------------------------------
    // Relative to the top folder ("." for the top folder itself); while a
    // search is shown its caption is the first item.
    const QStringList& folders() const { return m_folders; }
    int currentFolder() const { return m_currentFolder; }
    // Shows the folder at index (its drawings are listed at once; their
    // pictures follow on a worker). The search item shows the matches again;
    // any other folder ends the search.
    void chooseFolder(int index);
    // Lists the current folder again (a changed folder, a new thumbnail mode).
    void refresh();
    // The folder whose drawings are listed, with a trailing "/".
    const QString& folderPath() const { return m_folderPath; }
    // True while the walk of a tree runs.
    bool scanning() const { return m_walk.isRunning(); }

    // ---- drawings and the page ----------------------------------------------
    const QStringList& drawings() const { return m_drawings; }
    QString drawingPath(int index) const;
    // The drawing the user chose or last pointed at (-1: none).
    int currentDrawing() const { return m_currentDrawing; }
    QString currentDrawingPath() const { return drawingPath(m_currentDrawing); }
    void setCurrentDrawing(int index);
    int pageTop() const { return m_pageTop; }
    int pageCount() const;
    bool canPageForward() const;
    bool canPageBack() const;
    // One page on or back; false at the end.
    bool pageForward();
    bool pageBack();
    // Makes the drawing at index current and shows its page.
    void showDrawing(int index);
    // The drawing in slot (0..29) of the page: its index, or -1 for an empty slot.
    int drawingOfSlot(int slot) const;
    // True while pictures of the page are still being made.
    bool picturesPending() const { return m_pictures.isRunning(); }

    // ---- descriptions ---------------------------------------------------------
    // The status line for the drawing at index: its description, else its
    // time and name (drawingStatusText); while a search is shown, followed by
    // "  [" its folder within its top folder "]". Nothing when the line keeps
    // its text. The folder's description file is read once and again when it
    // changes (an unreadable one reports descriptionFileUnreadable each time).
    std::optional<QString> drawingStatus(int index);
    // The drawings a description file of the folder shown is made for: every
    // drawing of the folder, DXF drawings also while they are hidden (so that
    // their lines are never taken for those of vanished drawings); while a
    // search is shown, the matches listed.
    QStringList drawingsToDescribe() const;

    // ---- pictures -------------------------------------------------------------
    bool clip() const { return m_clip; }
    // The thumbnail mode: crop to the drawn content ("拡大") or not ("そのまま").
    void setClip(bool clip) { m_clip = clip; }
    QSize slotSize() const { return m_slotSize; }
    // A new size makes the page's pictures again.
    void setSlotSize(QSize size);
    void setPictureSource(PictureSource source);

    // ---- which files are drawings -----------------------------------------------
    // DXF drawings ("*.dxf") listed beside DWG drawings ("*.dwg"), any letter case.
    bool showDxf() const { return m_showDxf; }
    // Turning DXF drawings on or off lists the current folder (or the search)
    // again at once and walks the tree again on a worker, keeping the folder
    // shown where it still holds drawings.
    void setShowDxf(bool on);
    // The extensions listed now.
    const QStringList& drawingExtensions() const { return m_extensions; }
    // ---- pictures made in the background ----------------------------------------
    // For drawings that show no picture, pictures are made in the background
    // into the desktop's thumbnail cache: the page first, then the rest of the
    // list; a slot whose picture arrives is made again.
    BackgroundPictures& background() { return *m_background; }
    bool backgroundPicturesOn() const;
    void setBackgroundPicturesOn(bool on);

    // ---- search ----------------------------------------------------------------
    // The query's life: openQuery brings the library index up to date in the
    // background; each setQuery asks the index (on its own thread) and its
    // matches, when they are the newest query's and the query is still open,
    // are shown (showSearchResults) with their count on the status line
    // ("上位 n 件" at the limit, else "n 件"; "（索引更新中 ...）" while the
    // index is brought up to date). An index brought up to date answers the
    // open query again. closeQuery drops every answer still to come.
    void openQuery();
    // A new query; an empty one asks nothing and shows nothing new.
    void setQuery(const QString& text);
    void closeQuery();
    bool queryOpen() const { return m_queryOpen; }
    // The index path the queries use (the user's index unless set before openQuery).
    void setSearchIndexPath(const QString& path) { m_searchIndexPath = path; }

    bool searchShown() const { return m_searchShown; }
    // The matches shown, in the order of drawings() (DXF drawings left out
    // while they are turned off).
    const QList<search::Match>& matches() const { return m_matches; }
    // Shows matches as a folder of their own ("検索: <query>"), their names
    // relative to their common folder.
    void showSearchResults(const QString& query, const QList<search::Match>& matches);
    // Back to the folder and page shown before the search.
    void closeSearch();
    // Forgets the search without showing anything.
    void endSearch();

signals:
    void topFoldersChanged();
    void foldersChanged();
    // A new list of drawings (and a new page).
    void drawingsChanged();
    // The page moved; its slots are black until their pictures arrive.
    void pageChanged();
    void currentDrawingChanged(int index);
    void slotPictureReady(int slot, const QImage& picture);
    void statusChanged(const QString& text);
    // How many pictures are still being made in the background
    // ("図を作成中: n"); empty when none.
    void backgroundStatusChanged(const QString& text);
    // The description file at path exists and cannot be read.
    void descriptionFileUnreadable(const QString& path);
    // The chosen top folder does not exist.
    void topFolderMissing(const QString& folder);
    // The walk of a tree ended and its folders are listed.
    void scanFinished();
    // Every picture of the page arrived.
    void picturesFinished();

private:
    struct SlotImage {
        int slot = 0;
        QImage picture;
    };
    void clearAll();
    void startTreeWalk(const QString& top);
    void walkDone(const QStringList& found);
    void walkAgain();
    void adoptFoldersAgain(const QStringList& found);
    void showMatches();
    void listFolder();
    void setPage(int top, int current);
    void startPictures();
    void stopPictures();
    void leaveSearch();
    void requestBackground();
    void onBackgroundPicture(const QString& drawing);

    QStringList m_topFolders;
    int m_currentTop = -1;
    QStringList m_folders;
    int m_currentFolder = -1;
    QString m_folderPath;
    QStringList m_drawings;
    FolderDescriptions m_descriptions;
    int m_currentDrawing = -1;
    int m_pageTop = 0;
    bool m_clip = true;
    QSize m_slotSize{43, 43};
    PictureSource m_pictureSource;

    bool m_showDxf = true;
    QStringList m_extensions;

    search::SearchService* m_searchService = nullptr;
    QString m_searchIndexPath;
    bool m_queryOpen = false;
    QString m_query;
    quint64 m_awaitedQuery = 0;   // the index's serial of the query whose answer is shown
    bool m_searchShown = false;
    QList<search::Match> m_allMatches;  // as the index answered
    QList<search::Match> m_matches;     // those shown
    int m_returnFolder = -1;
    int m_returnTop = 0;

    bool m_startPending = false;
    bool m_walkingAgain = false;  // the walk under way keeps what is shown
    QString m_startSubDir;
    QString m_startDrawing;

    // Slots of the page that show a picture made in the background already
    // (the page's own job, made earlier, does not paint over them).
    std::array<bool, kSlotCount> m_backgroundShown{};
    BackgroundPictures* m_background = nullptr;
    QThreadPool m_pool;
    // The walk of a tree: the folders that hold drawings, the status texts as
    // it goes.
    Job<QStringList, QString> m_walk{this, &m_pool};
    // The pictures of the page, slot by slot.
    Job<int, SlotImage> m_pictures{this, &m_pool};
};

} // namespace library
