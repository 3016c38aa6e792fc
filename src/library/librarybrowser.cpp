/*
 * Holds the state behind browsing a tree of drawings and reports its changes by signals.
 * chooseTopFolder() clears that state and starts a walk of the tree on a pool thread; walkDone()
 * takes the folders found, listFolder() lists the drawings of one of them, and setPage() starts
 * the pictures of a page. Search matches take the same last step, shown as an extra first entry of
 * m_folders. The members are read and written on this object's thread: work on pool threads gets
 * copies, and stamps or serials drop answers that come too late.
 */
#include "librarybrowser.h"

#include "library/backgroundpictures.h"
#include "library/converter.h"
#include "library/folderscan.h"
#include "library/hintfile.h"
#include "library/librarysearch.h"
#include "library/paging.h"
#include "library/thumbfit.h"
#include "platform/filenames.h"
#include "search/searchservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <memory>

namespace library {

namespace {

const QString kSearchCaption = QStringLiteral("検索: ");

QString countText(qsizetype i, qsizetype n)
{
    return QStringLiteral("%1 / %2").arg(i).arg(n);
}

// The deepest folder holding every folder of matches (with a trailing "/").
QString commonFolder(const QList<search::Match>& matches)
{
    if (matches.isEmpty())
        return QStringLiteral("/");
    // The "/" at the end makes the comparison go by whole folder names: without it "/lib/a" would
    // pass as the start of "/lib/ab/".
    QString common = matches.first().folder + u'/';
    for (const search::Match& m : matches) {
        const QString folder = m.folder + u'/';
        // Cuts the last folder off common until it fits. With "/lib/a1/" in common and "/lib/a2/"
        // to hold, chop gives "/lib/a1", and the cut after its last "/" gives "/lib/".
        while (!folder.startsWith(common)) {
            common.chop(1);
            common.truncate(common.lastIndexOf(u'/') + 1);
        }
    }
    return common.isEmpty() ? QStringLiteral("/") : common;
}

int indexOfIgnoringCase(const QStringList& list, const QString& text)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The most status texts a walk shows a second.
constexpr int kWalkReportsPerSecond = 25;

} // namespace

// The picture source used unless another is set. It runs on pool threads and so works from its
// arguments alone.
QImage LibraryBrowser::slotPicture(const QString& path, QSize size, bool clip)
{
    // A QImage with a side of 0 is a null image, so the slot is at least 1 x 1. Its pixels start
    // out undefined, hence the black fill before anything is drawn.
    QImage slot(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    slot.fill(Qt::black);
    library::fillSlotPicture(path, slot, clip);
    return slot;
}

// Wires the background maker and the two jobs to the signals. The handlers run on this object's
// thread, so they may use the members freely.
LibraryBrowser::LibraryBrowser(QObject* parent)
    : QObject(parent), m_pictureSource(&LibraryBrowser::slotPicture),
      m_extensions(::drawingExtensions(true))
{
    m_pool.setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
    m_background = new BackgroundPictures(this);
    connect(m_background, &BackgroundPictures::pictureReady, this, &LibraryBrowser::onBackgroundPicture);
    connect(m_background, &BackgroundPictures::remainingChanged, this, [this](int remaining) {
        emit backgroundStatusChanged(remaining > 0 ? QStringLiteral("図を作成中: %1").arg(remaining)
                                                   : QString());
    });
    m_walk.onProgress([this](const QString& text) {
        if (!m_walkingAgain)  // a walk again keeps what is shown
            emit statusChanged(text);
    });
    m_walk.onResult([this](const QStringList& found) { walkDone(found); });
    m_pictures.onProgress([this](const SlotImage& image) {
        // Once a slot shows a picture made in the background, a picture of the page run that
        // arrives later is dropped, since it may have been made before the better one existed.
        if (!m_backgroundShown[image.slot])
            emit slotPictureReady(image.slot, image.picture);
    });
    m_pictures.onResult([this](int) { emit picturesFinished(); });
}

LibraryBrowser::~LibraryBrowser()
{
    // Cut off first, so that nothing the background maker emits while it is being deleted reaches
    // this half-destroyed object.
    m_background->disconnect(this);
    delete m_background;
    m_background = nullptr;
    m_walk.cancel();
    m_pictures.cancel();
    // The tasks of onBackgroundPicture() hold this and post to it when done, so they must end
    // while the object still exists. What they have posted by then is discarded with the QObject.
    m_pool.waitForDone();
}

QString LibraryBrowser::topFolder() const
{
    return m_currentTop >= 0 && m_currentTop < m_topFolders.size() ? m_topFolders[m_currentTop]
                                                                     : QString();
}

// Replaces the list and leaves no top folder chosen; what is shown stays until chooseTopFolder()
// or openStart() is called. The folders should come sorted, as registerTopFolder() looks for its
// place in a sorted list.
void LibraryBrowser::setTopFolders(const QStringList& folders)
{
    m_topFolders = folders;
    m_currentTop = -1;
    emit topFoldersChanged();
}

bool LibraryBrowser::registerTopFolder(const QString& folder)
{
    // A folder already in the list, even in other letter case, is refused and the current choice
    // stays as it is.
    if (indexOfIgnoringCase(m_topFolders, folder) >= 0)
        return false;
    int at = 0;
    // Stops at the first entry that is not less than folder, which keeps a sorted list sorted;
    // past the last entry the folder is appended.
    while (at < m_topFolders.size() && nameLess(m_topFolders[at], folder))
        ++at;
    m_topFolders.insert(at, folder);
    m_currentTop = at;
    emit topFoldersChanged();
    chooseTopFolder(at);
    return true;
}

void LibraryBrowser::removeTopFolder(int index)
{
    if (index < 0 || index >= m_topFolders.size())
        return;
    m_topFolders.removeAt(index);
    // The first remaining folder is chosen whichever one was removed. With none left the index is
    // -1, and chooseTopFolder() then just clears everything.
    m_currentTop = m_topFolders.isEmpty() ? -1 : 0;
    emit topFoldersChanged();
    chooseTopFolder(m_currentTop);
}

void LibraryBrowser::clearAll()
{
    // The picture run is cancelled before the lists go, which also gives it a new stamp, so
    // pictures still being made for the old page are dropped when they arrive.
    stopPictures();
    m_background->clear();
    m_folders.clear();
    m_currentFolder = -1;
    m_drawings.clear();
    m_currentDrawing = -1;
    m_pageTop = 0;
    emit foldersChanged();
    emit drawingsChanged();
    emit pageChanged();
}

void LibraryBrowser::chooseTopFolder(int index)
{
    // The old walk is cancelled first, so its folders can't land in the new tree. endSearch() has
    // to come before clearAll(): it removes the search entry at index 0 of m_folders, which must
    // still be there.
    m_walk.cancel();
    m_startPending = false;
    m_walkingAgain = false;
    endSearch();
    m_currentTop = index >= 0 && index < m_topFolders.size() ? index : -1;
    emit topFoldersChanged();
    emit statusChanged(QString());
    clearAll();
    if (m_currentTop < 0)
        return;
    const QString top = withTrailingSlash(m_topFolders[m_currentTop]);
    if (!platform::isDir(top)) {
        emit topFolderMissing(top);
        return;
    }
    startTreeWalk(top);
}

// Walks top on the walk job: the folders of its tree that hold drawings,
// with counts on the status line as it goes (a few a second).
void LibraryBrowser::startTreeWalk(const QString& top)
{
    // The work gets copies of top and the extensions, because setShowDxf() may change m_extensions
    // while the walk runs.
    m_walk.start([top, exts = m_extensions](const JobControl& control, const auto& report) {
        QElapsedTimer sinceReport;
        const auto progress = [&](const QString& text) {
            // 1000 / 25 = 40, so a text that comes less than 40 ms after the last one sent is
            // dropped, not kept for later. The timer is invalid until its first start, which lets
            // the first text through.
            if (sinceReport.isValid() && sinceReport.elapsed() < 1000 / kWalkReportsPerSecond)
                return;
            sinceReport.start();
            report(text);
        };
        QStringList folders;
        // Drawings directly in the top folder, then every folder below it
        // that holds drawings.
        const QStringList topDrawings = listDrawings(top, exts);
        for (qsizetype i = 0; i < topDrawings.size(); ++i)
            progress(countText(i + 1, topDrawings.size()));
        // "." stands for the top folder itself, listed only when it holds drawings directly.
        if (!topDrawings.isEmpty())
            folders.append(QStringLiteral("."));
        report(QStringLiteral("フォルダ検索中 ..."));
        const QStringList below = listFoldersBelow(top, [&] { return !control.stopped(); });
        for (qsizetype i = 0; i < below.size() && !control.stopped(); ++i) {
            progress(countText(i + 1, below.size()));
            // top ends with "/", so cutting its length leaves a relative path: "/lib/a/b" below
            // "/lib/" becomes "a/b".
            if (holdsDrawing(below[i], exts))
                folders.append(below[i].mid(top.size()));
        }
        // A stopped walk also gets here with a partial list, but the job drops the result of a
        // stopped run.
        sortNames(folders);
        return folders;
    });
}

// The folders of a walk: a first walk shows the start folder (or the first),
// a walk again keeps what is shown where it is still there.
void LibraryBrowser::walkDone(const QStringList& found)
{
    if (m_walkingAgain) {
        m_walkingAgain = false;
        adoptFoldersAgain(found);
        emit scanFinished();
        return;
    }
    m_folders = found;
    // Taken and cleared at once, so that a start folder counts for one walk only.
    const bool start = m_startPending;
    m_startPending = false;
    int chosen = m_folders.isEmpty() ? -1 : 0;
    if (start && !m_startSubDir.isEmpty()) {
        const int sub = indexOfIgnoringCase(m_folders, m_startSubDir);
        if (sub >= 0)
            chosen = sub;
    }
    m_currentFolder = chosen;
    emit foldersChanged();
    // A start lists the folder even when the walk found none; chosen is then -1 and listFolder()
    // looks in the top folder itself.
    if (chosen >= 0 || start) {
        listFolder();
        // listFolder() has gone to the first page, so the start drawing is looked up after it, and
        // showDrawing() turns to its page. A drawing no longer there leaves the first one current.
        if (start && !m_startDrawing.isEmpty()) {
            const int drawing = int(m_drawings.indexOf(m_startDrawing));
            if (drawing >= 0)
                showDrawing(drawing);
        }
        m_startDrawing.clear();
        emit statusChanged(QString());
    } else {
        m_folderPath = withTrailingSlash(topFolder());
        emit pageChanged();
        emit statusChanged(QStringLiteral("DWG ファイル検索中 ..."));
    }
    emit scanFinished();
}

void LibraryBrowser::openStart(const QString& topDir, const QString& subDir)
{
    const int top = topDir.isEmpty() ? -1 : indexOfIgnoringCase(m_topFolders, topDir);
    // An unknown or empty topDir falls back to the first registered folder.
    chooseTopFolder(top >= 0 ? top : (m_topFolders.isEmpty() ? -1 : 0));
    // Set after chooseTopFolder(), which clears the flag. This is in time because the job queues
    // its result, so walkDone() can't run before this method returns. If no walk was started, the
    // flag stays off.
    m_startPending = scanning();
    m_startSubDir = subDir;
    m_startDrawing.clear();
}

void LibraryBrowser::rescan()
{
    if (m_currentTop < 0)
        return;
    int folder = m_currentFolder;
    // While a search is shown, m_folders has its entry at index 0, but m_returnFolder counts
    // without it: return folder 2 is found at index 3.
    if (m_searchShown)
        folder = m_currentFolder != 0 ? m_currentFolder : (m_returnFolder >= 0 ? m_returnFolder + 1 : -1);
    const QString sub = folder >= 0 && folder < m_folders.size() ? m_folders[folder] : QString();
    const QString drawing = m_searchShown ? QString() : m_drawings.value(m_currentDrawing);
    openStart(topFolder(), sub);
    // openStart() empties m_startDrawing, so the drawing is read before that call and set after
    // it.
    m_startDrawing = drawing;
}

void LibraryBrowser::chooseFolder(int index)
{
    emit statusChanged(QString());
    if (m_searchShown) {
        if (index == 0) {  // the matches again
            m_currentFolder = 0;
            setPage(0, m_drawings.isEmpty() ? -1 : 0);
            return;
        }
        // leaveSearch(), called by endSearch(), removes entry 0 and lowers m_currentFolder by one.
        // Index 3 is therefore stored first and read back as 2, the same folder in the shorter
        // list.
        m_currentFolder = index;
        endSearch();
        index = m_currentFolder;
    }
    m_currentFolder = index >= 0 && index < m_folders.size() ? index : -1;
    emit foldersChanged();
    listFolder();
}

void LibraryBrowser::refresh()
{
    chooseFolder(m_currentFolder);
}

void LibraryBrowser::listFolder()
{
    // m_currentFolder must be -1 or a valid index of m_folders here. -1 gives an empty sub folder,
    // so the top folder is listed.
    const QString sub = m_currentFolder >= 0 ? m_folders[m_currentFolder] : QString();
    m_folderPath = joinFolder(topFolder(), sub);
    m_descriptions.forget();
    m_drawings.clear();
    if (m_currentTop >= 0 && platform::isDir(m_folderPath)) {
        m_drawings = listDrawings(m_folderPath, m_extensions);
        sortNames(m_drawings);
    }
    // Path and names are both in place before this signal and setPage(), since drawingPath() joins
    // the two.
    emit drawingsChanged();
    setPage(0, m_drawings.isEmpty() ? -1 : 0);
}

std::optional<QString> LibraryBrowser::drawingStatus(int index)
{
    if (index < 0 || index >= m_drawings.size())
        return std::nullopt;
    if (m_searchShown) {
        // The index serves both lists, as showMatches() fills m_matches and m_drawings in the same
        // order.
        const search::Match& m = m_matches[index];
        // A match's line always names its folder: an empty description counts as none.
        const auto description =
            m.described && !m.description.isEmpty() ? std::optional<QString>(m.description) : std::nullopt;
        const QString text = drawingStatusText(description, m.modified.toLocalTime(), m.name).value_or(QString());
        QString folder = m.folder;
        // Shortens the folder to start at the top folder's own name: with the top "/srv/plans",
        // "/srv/plans/a" becomes "plans/a". The "/" in the test keeps "/srv/plans2" out, and the
        // first top folder that fits is used.
        for (const QString& top : std::as_const(m_topFolders)) {
            const QString clean = QDir::cleanPath(top);
            if (folder == clean || folder.startsWith(clean + u'/')) {
                folder = QDir(clean).dirName() + folder.mid(clean.size());
                break;
            }
        }
        return text + QStringLiteral("  [") + platform::displayFileName(folder) + u']';
    }
    const QString& drawing = m_drawings[index];
    const FolderDescriptions::Lookup found = m_descriptions.find(m_folderPath, drawing);
    if (found.readFailed)
        emit descriptionFileUnreadable(hintFilePath(m_folderPath));
    // The file is asked for its time only when the drawing has no description.
    const platform::FileStatus file = found.description ? platform::FileStatus{} : platform::fileStatus(m_folderPath + drawing);
    return drawingStatusText(found.description, file.exists ? file.modified : QDateTime(), drawing);
}

QStringList LibraryBrowser::drawingsToDescribe() const
{
    if (m_searchShown)
        return m_drawings;
    // DXF drawings are included even when they are hidden: updateHintLines() comments out the line
    // of every drawing missing from its list, so a shorter list would cost hidden drawings their
    // descriptions.
    QStringList drawings = listDrawings(m_folderPath, ::drawingExtensions(true));
    sortNames(drawings);
    return drawings;
}

QString LibraryBrowser::drawingPath(int index) const
{
    return index >= 0 && index < m_drawings.size() ? m_folderPath + m_drawings[index] : QString();
}

// Changes the current drawing without turning the page; showDrawing() does both. Choosing the
// current one again emits nothing, so a view that answers the signal by setting the same index
// causes no loop.
void LibraryBrowser::setCurrentDrawing(int index)
{
    if (index < 0 || index >= m_drawings.size() || index == m_currentDrawing)
        return;
    m_currentDrawing = index;
    emit currentDrawingChanged(index);
}

int LibraryBrowser::pageCount() const
{
    return pageCountOf(int(m_drawings.size()));
}

bool LibraryBrowser::canPageForward() const
{
    // There is a next page only if a drawing lies at its top. Were the page size 10, 25 drawings
    // would allow going forward from 10 (20 < 25) but not from 20.
    return m_pageTop + kPageSize < m_drawings.size();
}

bool LibraryBrowser::canPageBack() const
{
    return m_pageTop >= kPageSize;
}

bool LibraryBrowser::pageForward()
{
    if (!canPageForward())
        return false;
    setPage(m_pageTop + kPageSize, m_pageTop + kPageSize);
    return true;
}

bool LibraryBrowser::pageBack()
{
    if (!canPageBack())
        return false;
    setPage(m_pageTop - kPageSize, m_pageTop - kPageSize);
    return true;
}

void LibraryBrowser::showDrawing(int index)
{
    if (index < 0 || index >= m_drawings.size())
        return;
    // On the same page only the current drawing changes, which spares making the page's pictures
    // again.
    if (pageTopOf(index) != m_pageTop)
        setPage(pageTopOf(index), index);
    else
        setCurrentDrawing(index);
}

// Gives -1 for a slot out of range and for the empty slots after the last drawing, so callers can
// go through all slots.
int LibraryBrowser::drawingOfSlot(int slot) const
{
    const int index = m_pageTop + slot;
    return slot >= 0 && slot < kSlotCount && index < m_drawings.size() ? index : -1;
}

// Doesn't check its arguments: top and current must suit m_drawings, with current -1 for an empty
// list. Both members are set before the signals, so that receivers see the new page, and the
// signals go out even if nothing changed, as the drawings may be others.
void LibraryBrowser::setPage(int top, int current)
{
    m_pageTop = top;
    m_currentDrawing = current;
    emit pageChanged();
    emit currentDrawingChanged(current);
    startPictures();
    requestBackground();
}

void LibraryBrowser::setSlotSize(QSize size)
{
    size = size.expandedTo(QSize(1, 1));
    if (size == m_slotSize)
        return;
    m_slotSize = size;
    // With no drawing on the page, the size is just kept for the next run.
    if (drawingOfSlot(0) >= 0)
        startPictures();  // the page's pictures again, at the new size
}

void LibraryBrowser::setPictureSource(PictureSource source)
{
    // An empty source brings back the default one. Runs under way keep the copy they were started
    // with. A source is called on pool threads, possibly on several at once.
    m_pictureSource = source ? std::move(source) : PictureSource(&LibraryBrowser::slotPicture);
}

void LibraryBrowser::stopPictures()
{
    m_pictures.cancel();
    m_backgroundShown.fill(false);
}

void LibraryBrowser::startPictures()
{
    // Comes before the check for an empty page, so that the old page's run is stopped in that case
    // too.
    stopPictures();
    QList<std::pair<int, QString>> work;
    // The paths are worked out here because drawingPath() reads members the pool thread must not
    // touch.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (const int index = drawingOfSlot(slot); index >= 0)
            work.append({slot, drawingPath(index)});
    if (work.isEmpty())
        return;
    m_pictures.start([work, source = m_pictureSource, size = m_slotSize,
                      clip = m_clip](const JobControl& control, const auto& report) {
        int made = 0;
        for (const auto& [slot, path] : work) {
            if (control.stopped())
                break;
            report(SlotImage{slot, source(path, size, clip)});
            ++made;
        }
        return made;
    });
}

bool LibraryBrowser::backgroundPicturesOn() const
{
    return m_background->enabled();
}

void LibraryBrowser::setBackgroundPicturesOn(bool on)
{
    if (on == m_background->enabled())
        return;
    m_background->setEnabled(on);
    if (on)
        requestBackground();
}

// The page's drawings, then those after it, then those before it.
void LibraryBrowser::requestBackground()
{
    if (!m_background->enabled())
        return;
    QStringList order;
    const int count = int(m_drawings.size());
    // With five drawings and the page top at 2, the order is 2, 3, 4, 0, 1.
    for (int i = m_pageTop; i < count; ++i)
        order.append(drawingPath(i));
    for (int i = 0; i < std::min(m_pageTop, count); ++i)
        order.append(drawingPath(i));
    m_background->setRegisteredConverter(registeredConverterPath());
    m_background->request(order);
}

// A picture made in the background is shown when its drawing is on the page
// shown now; the slot's picture is made again through the picture chain.
void LibraryBrowser::onBackgroundPicture(const QString& drawing)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int index = drawingOfSlot(slot);
        if (index < 0 || drawingPath(index) != drawing)
            continue;
        // Every start and cancel of the picture job renews this stamp, so a changed page or slot
        // size makes the picture made below out of date.
        const quint64 stamp = m_pictures.stamp();
        m_pool.start([this, stamp, slot, drawing, source = m_pictureSource, size = m_slotSize,
                      clip = m_clip] {
            const QImage picture = source(drawing, size, clip);
            QMetaObject::invokeMethod(
                this,
                [this, stamp, slot, drawing, picture] {
                    const int now = drawingOfSlot(slot);
                    // Checked on arrival, back on this object's thread. A picture made for an
                    // earlier page or size is dropped here.
                    if (stamp != m_pictures.stamp() || now < 0 || drawingPath(now) != drawing)
                        return;
                    m_backgroundShown[slot] = true;
                    emit slotPictureReady(slot, picture);
                },
                Qt::QueuedConnection);
        });
    }
}

void LibraryBrowser::openQuery()
{
    // The service is made on first use and then kept, so its signals are connected once.
    if (!m_searchService) {
        const QString path = m_searchIndexPath.isEmpty() ? search::defaultIndexPath() : m_searchIndexPath;
        m_searchService = new search::SearchService(libraryIndexOptions(), path, this);
        connect(m_searchService, &search::SearchService::resultsReady, this,
                [this](quint64 serial, const QString& query, const QList<search::Match>& matches) {
                    // Only the answer to the newest query is shown: after "ab" and then "abc",
                    // m_awaitedQuery holds the serial of the second, and the answer to "ab" is
                    // ignored.
                    if (serial != m_awaitedQuery || !m_queryOpen)
                        return;
                    showSearchResults(query, matches);
                    // At the limit there may be more matches than were returned, so the count is
                    // worded as the top ones.
                    emit statusChanged((matches.size() >= kSearchMatchLimit ? QStringLiteral("上位 %1 件")
                                                                             : QStringLiteral("%1 件"))
                                           .arg(matches.size())
                                       + (m_searchService->isRefreshing() ? QStringLiteral("（索引更新中 ...）")
                                                                          : QString()));
                });
        connect(m_searchService, &search::SearchService::refreshFinished, this, [this] {
            if (m_queryOpen)
                setQuery(m_query);  // the index moved on: ask again for what is shown
        });
    }
    if (!m_searchService->isRefreshing())
        m_searchService->refresh(m_topFolders);
    m_queryOpen = true;
}

void LibraryBrowser::setQuery(const QString& text)
{
    // Kept even when no search is started, as refreshFinished asks again with it. A blank text
    // leaves the matches shown as they are.
    m_query = text;
    m_awaitedQuery = 0;  // answers to older queries are not shown
    if (text.trimmed().isEmpty() || !m_searchService || !m_queryOpen)
        return;
    m_awaitedQuery = m_searchService->search(text, m_topFolders, kSearchMatchLimit);
}

// Only stops further answers; matches already shown stay until closeSearch() or another folder is
// chosen.
void LibraryBrowser::closeQuery()
{
    m_queryOpen = false;
    m_awaitedQuery = 0;
}

void LibraryBrowser::showSearchResults(const QString& query, const QList<search::Match>& matches)
{
    const QString caption = kSearchCaption + query.trimmed();
    if (!m_searchShown) {
        // The place to go back to is noted with the first results only, before the insert moves
        // the folders up by one. Later results just change the caption; noting the place again
        // would make the search entry its own way back.
        m_returnFolder = m_currentFolder;
        m_returnTop = m_pageTop;
        m_folders.insert(0, caption);
        m_searchShown = true;
    } else {
        m_folders[0] = caption;
    }
    m_currentFolder = 0;
    // Kept unfiltered, so that setShowDxf() can bring DXF matches back without a new query.
    m_allMatches = matches;
    emit foldersChanged();
    showMatches();
}

// The matches of the search whose files are listed now, as the drawings.
void LibraryBrowser::showMatches()
{
    m_matches.clear();
    for (const search::Match& m : std::as_const(m_allMatches))
        if (isDrawingName(m.name, m_extensions))
            m_matches.append(m);
    m_folderPath = commonFolder(m_matches);
    m_drawings.clear();
    // Names are stored relative to the common folder, so that m_folderPath plus a name is the full
    // path, as for a listed folder. Matches in "/lib/a" and "/lib/b" give the path "/lib/" and
    // names such as "a/x.dwg".
    for (const search::Match& m : std::as_const(m_matches))
        m_drawings.append(m.path().mid(m_folderPath.size()));
    emit drawingsChanged();
    setPage(0, m_drawings.isEmpty() ? -1 : 0);
}

void LibraryBrowser::closeSearch()
{
    if (!m_searchShown)
        return;
    const int returnTop = m_returnTop;
    endSearch();
    listFolder();
    // listFolder() has gone to the first page. The page left for the search is shown again if the
    // folder still has drawings that far, with its first drawing current.
    if (returnTop > 0 && returnTop < m_drawings.size())
        setPage(returnTop, returnTop);
}

// Updates the folder list only; the drawings of the search stay in m_drawings until the caller
// lists or clears them.
void LibraryBrowser::endSearch()
{
    if (!m_searchShown)
        return;
    leaveSearch();
    emit foldersChanged();
}

// Drops the search item; the folder shown before is current again when the
// search item was, else the chosen folder keeps its place.
void LibraryBrowser::leaveSearch()
{
    m_searchShown = false;
    m_allMatches.clear();
    m_matches.clear();
    m_folders.removeAt(0);
    if (m_currentFolder == 0)
        m_currentFolder = m_returnFolder < m_folders.size() ? m_returnFolder : -1;
    else if (m_currentFolder > 0)
        --m_currentFolder;
}

// ---- which files are drawings --------------------------------------------------

void LibraryBrowser::setShowDxf(bool on)
{
    if (on == m_showDxf)
        return;
    m_showDxf = on;
    m_extensions = ::drawingExtensions(on);
    if (m_currentTop < 0)
        return;
    if (scanning() && !m_walkingAgain) {
        // The first walk of the tree is under way: walk it anew with the new
        // extensions, still heading for the folder and drawing it was to show.
        const bool start = m_startPending;
        const QString sub = m_startSubDir;
        const QString drawing = m_startDrawing;
        // Clears m_startPending, so the start values are saved above and put back below. The new
        // walk's result is queued and can't arrive in between.
        chooseTopFolder(m_currentTop);
        m_startPending = start;
        m_startSubDir = sub;
        m_startDrawing = drawing;
        return;
    }
    if (m_searchShown) {
        showMatches();
    } else {
        const QString current = m_drawings.value(m_currentDrawing);
        listFolder();
        // At index 0 there is nothing to do, as listFolder() has already made the first drawing
        // current; a drawing now hidden gives -1 and leaves it so too.
        if (const int again = int(m_drawings.indexOf(current)); !current.isEmpty() && again > 0)
            showDrawing(again);
    }
    walkAgain();
}

// The folders that hold drawings walked again in the background; what is
// shown stays shown.
void LibraryBrowser::walkAgain()
{
    m_startPending = false;
    // Tells walkDone() to merge the folders by name and keeps the walk's counts off the status
    // line. Starting the job also makes a walk still under way stale.
    m_walkingAgain = true;
    startTreeWalk(withTrailingSlash(topFolder()));
}

void LibraryBrowser::adoptFoldersAgain(const QStringList& found)
{
    if (m_searchShown) {
        // The search stays; the folder to go back to keeps its place by name.
        const QString back = m_folders.value(m_returnFolder + 1);
        const QString caption = m_folders.value(0);
        m_folders = found;
        // found has no search entry, just as m_returnFolder counts, so the index is taken before
        // the caption is put in front. If the folder is gone, the first one takes its place.
        m_returnFolder = back.isEmpty() ? -1 : int(found.indexOf(back));
        if (m_returnFolder < 0 && !found.isEmpty())
            m_returnFolder = 0;
        m_folders.prepend(caption);
        emit foldersChanged();
    } else {
        const QString shown = m_folders.value(m_currentFolder);
        m_folders = found;
        // Looked up by name because folders may come or go before it: "b" at index 1 of a, b moves
        // to 2 in a, a2, b. As long as it is found, its page and pictures are left alone.
        const int at = shown.isEmpty() ? -1 : int(found.indexOf(shown));
        m_currentFolder = at >= 0 ? at : (found.isEmpty() ? -1 : 0);
        emit foldersChanged();
        if (at < 0)  // the folder shown holds no drawing now
            listFolder();
    }
}

} // namespace library
