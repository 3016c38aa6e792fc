// Library search: a query field over the drawing list (menu "■ 検索 ..." and
// Ctrl+F) whose matches from the library index fill the grid as a folder of
// their own, "検索: <query>" in the folder list. Escape or an empty query
// returns to the folder shown before.
//
// The matches are listed relative to their common folder, which stands as
// the current folder meanwhile, so that the current folder and a slot's name
// give the drawing's path as they do for any folder.
#include "kestrelmainform.h"

#include "library/hintfile.h"
#include "library/librarysearch.h"
#include "search/searchservice.h"

#include <QDir>
#include <QKeyEvent>
#include <QShortcut>

namespace {

const QString kSearchItemMark = QStringLiteral("tessaline:search");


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

} // namespace

// What the window keeps while it searches.
struct TKestrelMainForm::SearchState {
    search::SearchService* service = nullptr;
    quint64 serial = 0;            // the query whose answer is awaited
    QString query;                 // the query shown
    QList<search::Match> matches;  // shown, in dxfNameSL's order
    bool shown = false;            // the grid shows matches
    int returnIndex = -1;          // the folder (ComboBox2 item) and page to return to
    int returnTop = 0;
    QShortcut* escape = nullptr;   // Escape anywhere in the window while searching
};

void TKestrelMainForm::buildSearch()
{
    m_searchState = std::make_shared<SearchState>();
    N15 = new QAction(QStringLiteral("■ 検索 ..."), PopupMenu1);
    N15->setObjectName(QStringLiteral("N15"));
    N15->setShortcut(QKeySequence::Find);
    N16 = new QAction(PopupMenu1);
    N16->setObjectName(QStringLiteral("N16"));
    N16->setSeparator(true);
    PopupMenu1->insertActions(N10, {N15, N16});
    connect(N15, &QAction::triggered, this, [this] { SearchOpen(); });
    addAction(N15);  // Ctrl+F over the whole window

    EditSearch = new QLineEdit(Panel101);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setGeometry(ComboBox3->geometry());
    EditSearch->setFont(ComboBox3->font());
    EditSearch->setPlaceholderText(QStringLiteral("検索"));
    EditSearch->setClearButtonEnabled(true);
    EditSearch->hide();
    EditSearch->installEventFilter(this);
    connect(EditSearch, &QLineEdit::textEdited, this, [this](const QString& text) {
        SearchQueryChanged(text);
    });
    m_searchState->escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_searchState->escape->setEnabled(false);
    connect(m_searchState->escape, &QShortcut::activated, this, [this] { SearchClose(); });
}

bool TKestrelMainForm::isSearchShown() const
{
    return m_searchState && m_searchState->shown;
}

void TKestrelMainForm::SearchOpen()
{
    SearchState& s = *m_searchState;
    if (!s.service) {
        s.service = new search::SearchService(app::libraryIndexOptions(), search::defaultIndexPath(), this);
        connect(s.service, &search::SearchService::resultsReady, this,
                [this](quint64 serial, const QString& query, const QList<search::Match>& matches) {
                    if (serial == m_searchState->serial && !EditSearch->isHidden())
                        showSearchResults(query, matches);
                });
        connect(s.service, &search::SearchService::refreshFinished, this, [this] {
            // The index moved on: ask again for what is shown.
            if (!EditSearch->isHidden() && !EditSearch->text().trimmed().isEmpty())
                SearchQueryChanged(EditSearch->text());
        });
    }
    if (!s.service->isRefreshing())
        s.service->refresh(searchTops());
    s.escape->setEnabled(true);
    EditSearch->show();
    EditSearch->raise();
    EditSearch->setFocus(Qt::ShortcutFocusReason);
    EditSearch->selectAll();
}

QStringList TKestrelMainForm::searchTops() const
{
    QStringList tops;
    for (int i = 0; i < ComboBox1->count(); ++i)
        tops.append(ComboBox1->itemText(i));
    return tops;
}

void TKestrelMainForm::SearchQueryChanged(const QString& text)
{
    SearchState& s = *m_searchState;
    if (text.trimmed().isEmpty()) {
        SearchClose();
        return;
    }
    if (s.service)
        s.serial = s.service->search(text, searchTops(), app::kSearchMatchLimit);
}

// Shows matches as the current folder: "検索: <query>" in ComboBox2, their
// names relative to their common folder in ComboBox3 and the grid.
void TKestrelMainForm::showSearchResults(const QString& query, const QList<search::Match>& matches)
{
    SearchState& s = *m_searchState;
    const QString caption = QStringLiteral("検索: ") + query.trimmed();
    if (!s.shown) {
        s.returnIndex = ComboBox2->currentIndex();
        s.returnTop = g_dxfTop;
        ComboBox2->insertItem(0, caption, kSearchItemMark);
        s.shown = true;
    } else {
        ComboBox2->setItemText(0, caption);
    }
    ComboBox2->setCurrentIndex(0);
    s.query = query;
    s.matches = matches;

    const QString base = commonFolder(matches);
    g_dxfPath = base;
    dxfNameSL.clear();
    for (const search::Match& m : matches)
        dxfNameSL.append(m.path().mid(base.size()));
    ComboBox3->clear();
    ComboBox3->addItems(dxfNameSL);
    if (!dxfNameSL.isEmpty())
        ComboBox3->setCurrentIndex(0);
    g_dxfTop = 0;
    fillSlots();
    updatePageState();
    Edit1->setText((matches.size() >= app::kSearchMatchLimit ? QStringLiteral("上位 %1 件") : QStringLiteral("%1 件"))
                       .arg(matches.size())
                   + (s.service && s.service->isRefreshing() ? QStringLiteral("（索引更新中 ...）")
                                                              : QString()));
}

// Back to the folder shown before the search, at the page it was on.
void TKestrelMainForm::SearchClose()
{
    SearchState& s = *m_searchState;
    ++s.serial;  // answers still on their way are not shown
    s.escape->setEnabled(false);
    EditSearch->hide();
    if (!s.shown)
        return;
    const int returnTop = s.returnTop;
    searchLeave();
    ComboBox2Change();
    if (returnTop > 0 && returnTop < dxfNameSL.size()) {
        g_dxfTop = returnTop;
        fillSlots();
        updatePageState();
        ComboBox3->setCurrentIndex(g_dxfTop);
    }
}

// Ends a search without showing anything: the field closes and the folder
// shown before is selected again in ComboBox2 (another folder change follows).
void TKestrelMainForm::searchEnd()
{
    if (!m_searchState)
        return;
    ++m_searchState->serial;
    m_searchState->escape->setEnabled(false);
    EditSearch->hide();
    searchLeave();
}

// Drops the search item from ComboBox2 and selects the folder shown before,
// without showing it.
void TKestrelMainForm::searchLeave()
{
    SearchState& s = *m_searchState;
    if (!s.shown)
        return;
    s.shown = false;
    s.matches.clear();
    const int at = ComboBox2->findData(kSearchItemMark);
    const bool wasCurrent = at >= 0 && ComboBox2->currentIndex() == at;
    if (at >= 0)
        ComboBox2->removeItem(at);
    if (wasCurrent)
        ComboBox2->setCurrentIndex(s.returnIndex < ComboBox2->count() ? s.returnIndex : -1);
}

// ComboBox2 changed while matches were shown: the search item shows them
// again (true); any other folder ends the search and is shown as usual.
bool TKestrelMainForm::searchFolderChange()
{
    SearchState& s = *m_searchState;
    if (!s.shown)
        return false;
    if (ComboBox2->currentData() == kSearchItemMark) {
        fillSlots();
        updatePageState();
        return true;
    }
    searchEnd();
    return false;
}

// The status line for the match at index: its description (or its time and
// name), then its folder within its top folder.
bool TKestrelMainForm::showSearchHint(int index)
{
    SearchState& s = *m_searchState;
    if (!s.shown || index < 0 || index >= s.matches.size())
        return false;
    const search::Match& m = s.matches[index];
    QString text = m.described && !m.description.isEmpty()
                       ? m.description
                       : app::statusTimeStamp(m.modified.toLocalTime()) + m.name;
    QString folder = m.folder;
    for (const QString& top : searchTops()) {
        const QString clean = QDir::cleanPath(top);
        if (folder == clean || folder.startsWith(clean + u'/')) {
            folder = QDir(clean).dirName() + folder.mid(clean.size());
            break;
        }
    }
    Edit1->setText(text + QStringLiteral("  [") + folder + u']');
    Edit1->setCursorPosition(0);  // the description's start, the folder after it
    return true;
}

bool TKestrelMainForm::searchKeyFilter(QObject* watched, QEvent* event)
{
    if (watched != EditSearch || event->type() != QEvent::KeyPress)
        return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    SearchClose();
    return true;
}
