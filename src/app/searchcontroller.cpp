#include "searchcontroller.h"

#include "app/mainwindow.h"
#include "library/hintfile.h"
#include "library/librarysearch.h"
#include "search/searchservice.h"
#include "platform/filenames.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

SearchController::SearchController(MainWindow& window) : QObject(&window), m_window(window)
{
    connect(window.searchItem, &QAction::triggered, this, &SearchController::open);

    m_field = new QLineEdit(window.topPanel);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setGeometry(window.drawingList->geometry());
    m_field->setFont(window.drawingList->font());
    m_field->setPlaceholderText(QStringLiteral("検索"));
    m_field->setClearButtonEnabled(true);
    m_field->hide();
    connect(m_field, &QLineEdit::textEdited, this, &SearchController::queryChanged);
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &SearchController::close);
}

bool SearchController::isOpen() const
{
    return !m_field->isHidden();
}

void SearchController::open()
{
    if (!m_service) {
        m_service = new search::SearchService(library::libraryIndexOptions(), search::defaultIndexPath(), this);
        connect(m_service, &search::SearchService::resultsReady, this,
                [this](quint64 serial, const QString& query, const QList<search::Match>& matches) {
                    if (serial == m_serial && isOpen())
                        showResults(query, matches);
                });
        connect(m_service, &search::SearchService::refreshFinished, this, [this] {
            // The index moved on: ask again for what is shown.
            if (isOpen() && !m_field->text().trimmed().isEmpty())
                queryChanged(m_field->text());
        });
    }
    if (!m_service->isRefreshing())
        m_service->refresh(m_window.browser().topFolders());
    m_escape->setEnabled(true);
    m_field->show();
    m_field->raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void SearchController::queryChanged(const QString& text)
{
    ++m_serial;  // answers to older queries are not shown
    if (text.trimmed().isEmpty() || !m_service)
        return;
    m_serial = m_service->search(text, m_window.browser().topFolders(), library::kSearchMatchLimit);
}

void SearchController::showResults(const QString& query, const QList<search::Match>& matches)
{
    m_window.browser().showSearchResults(query, matches);
    m_window.statusLine->setText(
        (matches.size() >= library::kSearchMatchLimit ? QStringLiteral("上位 %1 件") : QStringLiteral("%1 件"))
            .arg(matches.size())
        + (m_service && m_service->isRefreshing() ? QStringLiteral("（索引更新中 ...）") : QString()));
}

void SearchController::close()
{
    hideField();
    m_window.browser().closeSearch();
}

void SearchController::end()
{
    hideField();
    m_window.browser().endSearch();
}

void SearchController::hideField()
{
    ++m_serial;
    m_escape->setEnabled(false);
    m_field->hide();
}

bool SearchController::showHint(int index)
{
    const library::LibraryBrowser& browser = m_window.browser();
    if (!browser.searchShown() || index < 0 || index >= browser.matches().size())
        return false;
    const search::Match& m = browser.matches()[index];
    QString text = m.described && !m.description.isEmpty()
                       ? m.description
                       : library::statusTimeStamp(m.modified.toLocalTime()) + platform::displayFileName(m.name);
    QString folder = m.folder;
    for (const QString& top : browser.topFolders()) {
        const QString clean = QDir::cleanPath(top);
        if (folder == clean || folder.startsWith(clean + u'/')) {
            folder = QDir(clean).dirName() + folder.mid(clean.size());
            break;
        }
    }
    m_window.statusLine->setText(text + QStringLiteral("  [") + platform::displayFileName(folder) + u']');
    m_window.statusLine->setCursorPosition(0);  // the description's start, the folder after it
    return true;
}

bool SearchController::filterEvent(QObject* watched, QEvent* event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    close();
    return true;
}
