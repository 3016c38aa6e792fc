#include "librarybrowser.h"

#include "library/backgroundpictures.h"
#include "library/converter.h"
#include "library/folderscan.h"
#include "library/paging.h"
#include "library/thumbfit.h"
#include "platform/filenames.h"

#include <QPromise>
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
    QString common = matches.first().folder + u'/';
    for (const search::Match& m : matches) {
        const QString folder = m.folder + u'/';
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

// Stops a job: its watcher forgets it and goes; the worker sees the cancel.
template <typename T>
void dropWatcher(QFutureWatcher<T>*& watcher)
{
    if (!watcher)
        return;
    watcher->disconnect();
    watcher->future().cancel();
    watcher->deleteLater();
    watcher = nullptr;
}

} // namespace

QImage LibraryBrowser::slotPicture(const QString& path, QSize size, bool clip)
{
    QImage slot(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    slot.fill(Qt::black);
    library::fillSlotPicture(path, slot, clip);
    return slot;
}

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
}

LibraryBrowser::~LibraryBrowser()
{
    m_background->disconnect(this);
    delete m_background;
    m_background = nullptr;
    dropWatcher(m_scanWatcher);
    dropWatcher(m_pageWatcher);
    m_pool.waitForDone();
}

QString LibraryBrowser::topFolder() const
{
    return m_currentTop >= 0 && m_currentTop < m_topFolders.size() ? m_topFolders[m_currentTop]
                                                                     : QString();
}

void LibraryBrowser::setTopFolders(const QStringList& folders)
{
    m_topFolders = folders;
    m_currentTop = -1;
    emit topFoldersChanged();
}

bool LibraryBrowser::registerTopFolder(const QString& folder)
{
    if (indexOfIgnoringCase(m_topFolders, folder) >= 0)
        return false;
    int at = 0;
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
    m_currentTop = m_topFolders.isEmpty() ? -1 : 0;
    emit topFoldersChanged();
    chooseTopFolder(m_currentTop);
}

void LibraryBrowser::clearAll()
{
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
    const unsigned generation = ++m_scanGeneration;
    dropWatcher(m_scanWatcher);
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

    m_scanWatcher = new QFutureWatcher<TreeScan>(this);
    connect(m_scanWatcher, &QFutureWatcherBase::progressTextChanged, this,
            [this, generation](const QString& text) {
                if (generation == m_scanGeneration)
                    emit statusChanged(text);
            });
    connect(m_scanWatcher, &QFutureWatcherBase::finished, this,
            [this, generation] { scanDone(generation); });
    startTreeWalk(top);
}

// Walks top on a worker, followed by the scan watcher: the folders of its
// tree that hold drawings.
void LibraryBrowser::startTreeWalk(const QString& top)
{
    auto promise = std::make_shared<QPromise<TreeScan>>();
    m_scanWatcher->setFuture(promise->future());
    promise->start();
    m_pool.start([promise, top, exts = m_extensions] {
        const auto stopped = [&] { return promise->isCanceled(); };
        // Progress values only count up; the text is what the status line shows.
        int step = 0;
        const auto progress = [&](const QString& text) {
            promise->setProgressValueAndText(++step, text);
        };
        TreeScan scan;
        // Drawings directly in the top folder, then every folder below it
        // that holds drawings.
        const QStringList topDrawings = listDrawings(top, exts);
        for (qsizetype i = 0; i < topDrawings.size(); ++i)
            progress(countText(i + 1, topDrawings.size()));
        if (!topDrawings.isEmpty())
            scan.folders.append(QStringLiteral("."));
        progress(QStringLiteral("フォルダ検索中 ..."));
        const QStringList below = listFoldersBelow(top, [&] { return !stopped(); });
        for (qsizetype i = 0; i < below.size() && !stopped(); ++i) {
            progress(countText(i + 1, below.size()));
            if (holdsDrawing(below[i], exts))
                scan.folders.append(below[i].mid(top.size()));
        }
        sortNames(scan.folders);
        if (!stopped())
            promise->addResult(std::move(scan));
        promise->finish();
    });
}

void LibraryBrowser::scanDone(unsigned generation)
{
    if (generation != m_scanGeneration || !m_scanWatcher)
        return;
    QFuture<TreeScan> future = m_scanWatcher->future();
    m_scanWatcher->deleteLater();
    m_scanWatcher = nullptr;
    if (future.resultCount() == 0)
        return;
    m_folders = future.result().folders;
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
    if (chosen >= 0 || start) {
        listFolder();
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
    chooseTopFolder(top >= 0 ? top : (m_topFolders.isEmpty() ? -1 : 0));
    m_startPending = scanning();
    m_startSubDir = subDir;
    m_startDrawing.clear();
}

void LibraryBrowser::rescan()
{
    if (m_currentTop < 0)
        return;
    int folder = m_currentFolder;
    if (m_searchShown)
        folder = m_currentFolder != 0 ? m_currentFolder : (m_returnFolder >= 0 ? m_returnFolder + 1 : -1);
    const QString sub = folder >= 0 && folder < m_folders.size() ? m_folders[folder] : QString();
    const QString drawing = m_searchShown ? QString() : m_drawings.value(m_currentDrawing);
    openStart(topFolder(), sub);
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
    const QString sub = m_currentFolder >= 0 ? m_folders[m_currentFolder] : QString();
    m_folderPath = joinFolder(topFolder(), sub);
    m_drawings.clear();
    if (m_currentTop >= 0 && platform::isDir(m_folderPath)) {
        m_drawings = listDrawings(m_folderPath, m_extensions);
        sortNames(m_drawings);
    }
    emit drawingsChanged();
    setPage(0, m_drawings.isEmpty() ? -1 : 0);
}

QString LibraryBrowser::drawingPath(int index) const
{
    return index >= 0 && index < m_drawings.size() ? m_folderPath + m_drawings[index] : QString();
}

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
    if (pageTopOf(index) != m_pageTop)
        setPage(pageTopOf(index), index);
    else
        setCurrentDrawing(index);
}

int LibraryBrowser::drawingOfSlot(int slot) const
{
    const int index = m_pageTop + slot;
    return slot >= 0 && slot < kSlotCount && index < m_drawings.size() ? index : -1;
}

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
    if (drawingOfSlot(0) >= 0)
        startPictures();  // the page's pictures again, at the new size
}

void LibraryBrowser::setPictureSource(PictureSource source)
{
    m_pictureSource = source ? std::move(source) : PictureSource(&LibraryBrowser::slotPicture);
}

void LibraryBrowser::stopPictures()
{
    ++m_pageGeneration;
    m_backgroundShown.fill(false);
    dropWatcher(m_pageWatcher);
}

void LibraryBrowser::startPictures()
{
    stopPictures();
    QList<std::pair<int, QString>> work;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (const int index = drawingOfSlot(slot); index >= 0)
            work.append({slot, drawingPath(index)});
    if (work.isEmpty())
        return;
    const unsigned generation = m_pageGeneration;
    auto promise = std::make_shared<QPromise<SlotImage>>();
    m_pageWatcher = new QFutureWatcher<SlotImage>(this);
    connect(m_pageWatcher, &QFutureWatcherBase::resultReadyAt, this, [this, generation](int at) {
        if (generation == m_pageGeneration && m_pageWatcher) {
            const SlotImage image = m_pageWatcher->future().resultAt(at);
            if (!m_backgroundShown[image.slot])
                emit slotPictureReady(image.slot, image.picture);
        }
    });
    connect(m_pageWatcher, &QFutureWatcherBase::finished, this, [this, generation] {
        if (generation != m_pageGeneration || !m_pageWatcher)
            return;
        m_pageWatcher->deleteLater();
        m_pageWatcher = nullptr;
        emit picturesFinished();
    });
    m_pageWatcher->setFuture(promise->future());
    promise->start();
    m_pool.start([promise, work, source = m_pictureSource, size = m_slotSize, clip = m_clip] {
        for (const auto& [slot, path] : work) {
            if (promise->isCanceled())
                break;
            promise->addResult(SlotImage{slot, source(path, size, clip)});
        }
        promise->finish();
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
        const unsigned generation = m_pageGeneration;
        m_pool.start([this, generation, slot, drawing, source = m_pictureSource, size = m_slotSize,
                      clip = m_clip] {
            const QImage picture = source(drawing, size, clip);
            QMetaObject::invokeMethod(
                this,
                [this, generation, slot, drawing, picture] {
                    const int now = drawingOfSlot(slot);
                    if (generation != m_pageGeneration || now < 0 || drawingPath(now) != drawing)
                        return;
                    m_backgroundShown[slot] = true;
                    emit slotPictureReady(slot, picture);
                },
                Qt::QueuedConnection);
        });
    }
}

void LibraryBrowser::showSearchResults(const QString& query, const QList<search::Match>& matches)
{
    const QString caption = kSearchCaption + query.trimmed();
    if (!m_searchShown) {
        m_returnFolder = m_currentFolder;
        m_returnTop = m_pageTop;
        m_folders.insert(0, caption);
        m_searchShown = true;
    } else {
        m_folders[0] = caption;
    }
    m_currentFolder = 0;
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
    if (returnTop > 0 && returnTop < m_drawings.size())
        setPage(returnTop, returnTop);
}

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
        if (const int again = int(m_drawings.indexOf(current)); !current.isEmpty() && again > 0)
            showDrawing(again);
    }
    walkAgain();
}

// The folders that hold drawings walked again in the background; what is
// shown stays shown.
void LibraryBrowser::walkAgain()
{
    const unsigned generation = ++m_scanGeneration;
    dropWatcher(m_scanWatcher);
    m_startPending = false;
    m_walkingAgain = true;
    m_scanWatcher = new QFutureWatcher<TreeScan>(this);
    connect(m_scanWatcher, &QFutureWatcherBase::finished, this,
            [this, generation] { walkAgainDone(generation); });
    startTreeWalk(withTrailingSlash(topFolder()));
}

void LibraryBrowser::walkAgainDone(unsigned generation)
{
    if (generation != m_scanGeneration || !m_scanWatcher)
        return;
    QFuture<TreeScan> future = m_scanWatcher->future();
    m_scanWatcher->deleteLater();
    m_scanWatcher = nullptr;
    m_walkingAgain = false;
    if (future.resultCount() == 0)
        return;
    const QStringList found = future.result().folders;
    if (m_searchShown) {
        // The search stays; the folder to go back to keeps its place by name.
        const QString back = m_folders.value(m_returnFolder + 1);
        const QString caption = m_folders.value(0);
        m_folders = found;
        m_returnFolder = back.isEmpty() ? -1 : int(found.indexOf(back));
        if (m_returnFolder < 0 && !found.isEmpty())
            m_returnFolder = 0;
        m_folders.prepend(caption);
        emit foldersChanged();
    } else {
        const QString shown = m_folders.value(m_currentFolder);
        m_folders = found;
        const int at = shown.isEmpty() ? -1 : int(found.indexOf(shown));
        m_currentFolder = at >= 0 ? at : (found.isEmpty() ? -1 : 0);
        emit foldersChanged();
        if (at < 0)  // the folder shown holds no drawing now
            listFolder();
    }
    emit scanFinished();
}

} // namespace library
