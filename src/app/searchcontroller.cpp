/*
 * Puts a query field over another widget and passes what is typed there to the browser. Opening
 * starts the query in the browser before the field appears; close and end both go through
 * hideField first and differ only in the browser call that follows. The Escape shortcut is enabled
 * and disabled together with the field.
 */
#include "searchcontroller.h"

#include "library/librarybrowser.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

SearchController::SearchController(QWidget* window, QWidget* overlaid, QAction* searchItem,
                                   library::LibraryBrowser& browser)
    : QObject(window), m_browser(browser)
{
    connect(searchItem, &QAction::triggered, this, &SearchController::open);

    m_field = new QLineEdit(overlaid->parentWidget());
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setGeometry(overlaid->geometry());
    m_field->setFont(overlaid->font());
    m_field->setPlaceholderText(QStringLiteral("検索"));
    m_field->setClearButtonEnabled(true);
    m_field->hide();
    connect(m_field, &QLineEdit::textEdited, &m_browser, &library::LibraryBrowser::setQuery);
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    // Disabled until open, so that Escape keeps its other uses in the window while no search field
    // is shown.
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &SearchController::close);
}

bool SearchController::isOpen() const
{
    // isHidden reflects the field's own state, so an open field still counts as open while its
    // window is not on screen.
    return !m_field->isHidden();
}

void SearchController::open()
{
    m_browser.openQuery();
    m_escape->setEnabled(true);
    m_field->show();
    m_field->raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
    // Hiding does not clear the field, so its earlier text comes back selected and typing replaces
    // it.
    m_field->selectAll();
}

void SearchController::close()
{
    hideField();
    m_browser.closeSearch();
}

void SearchController::end()
{
    hideField();
    m_browser.endSearch();
}

void SearchController::hideField()
{
    m_browser.closeQuery();
    m_escape->setEnabled(false);
    m_field->hide();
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
