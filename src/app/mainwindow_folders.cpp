// The three lists: registered top folders (topFolderList), the folders of the
// chosen tree that hold drawings (folderList), the drawings of the current
// folder (drawingList); the folder commands and the width of an opened list.
#include "mainwindow.h"

#include "app/appinfo.h"
#include "app/dropdown.h"
#include "app/searchcontroller.h"
#include "platform/dialogs.h"
#include "platform/filenames.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>

namespace {

// Fills combo with items and selects current, without reporting a choice.
void setItems(QComboBox* combo, const QStringList& items, int current)
{
    const QSignalBlocker block(combo);
    bool same = combo->count() == items.size();
    for (int i = 0; same && i < combo->count(); ++i)
        same = combo->itemText(i) == items[i];
    if (!same) {
        combo->clear();
        combo->addItems(items);
    }
    combo->setCurrentIndex(current < combo->count() ? current : -1);
}

} // namespace

void MainWindow::connectBrowser()
{
    connect(&m_browser, &library::LibraryBrowser::topFoldersChanged, this, &MainWindow::showTopFolders);
    connect(&m_browser, &library::LibraryBrowser::foldersChanged, this, &MainWindow::showFolders);
    connect(&m_browser, &library::LibraryBrowser::drawingsChanged, this, &MainWindow::showDrawings);
    connect(&m_browser, &library::LibraryBrowser::pageChanged, this, &MainWindow::showPage);
    connect(&m_browser, &library::LibraryBrowser::currentDrawingChanged, this,
            &MainWindow::showCurrentDrawing);
    connect(&m_browser, &library::LibraryBrowser::slotPictureReady, this, &MainWindow::showSlotPicture);
    connect(&m_browser, &library::LibraryBrowser::picturesFinished, this,
            [this] { gridBackground->setBrushColor(Qt::cyan); });
    connect(&m_browser, &library::LibraryBrowser::statusChanged, statusLine, &QLineEdit::setText);
    connect(&m_browser, &library::LibraryBrowser::descriptionFileUnreadable, this, [this](const QString& path) {
        platform::dialogs().error(this, appinfo::applicationTitle(),
                                  QStringLiteral("ファイル %1 を開けません。").arg(path));
    });
    connect(&m_browser, &library::LibraryBrowser::topFolderMissing, this, [this](const QString& top) {
        platform::dialogs().error(this, appinfo::applicationTitle(),
                                  QStringLiteral("指定されたパスが見つかりません。\n")
                                      + platform::displayFileName(top));
    });
}

void MainWindow::showTopFolders()
{
    setItems(topFolderList, platform::displayFileNames(m_browser.topFolders()), m_browser.currentTop());
}

void MainWindow::showFolders()
{
    setItems(folderList, platform::displayFileNames(m_browser.folders()), m_browser.currentFolder());
}

void MainWindow::showDrawings()
{
    setItems(drawingList, platform::displayFileNames(m_browser.drawings()), m_browser.currentDrawing());
    setKeySlot(-1);  // a new list: no slot framed, no wheel steps carried over
    m_wheelSteps = 0;
}

QString MainWindow::insertableDrawingPath() const
{
    const QString path = m_browser.currentDrawingPath();
    return !path.isEmpty() && platform::fileExists(path) ? path : QString();
}

// The folder the folder dialog opens in: the current top folder while it
// exists, else the home folder (a desktop folder may not exist here).
QString MainWindow::folderDialogStart() const
{
    const QString top = m_browser.topFolder();
    return !top.isEmpty() && QFileInfo(top).isDir() ? top : QDir::homePath();
}

void MainWindow::onTopFolderChosen(int index)
{
    m_search->end();
    m_browser.chooseTopFolder(index);
}

// The search's own item shows its matches again; any other folder ends the search.
void MainWindow::onFolderChosen(int index)
{
    if (m_browser.searchShown() && index != 0)
        m_search->hideField();
    m_browser.chooseFolder(index);
}

void MainWindow::onAddTopFolder()
{
    setTopmost(false);
    const QString chosen =
        platform::dialogs().chooseFolder(this, QStringLiteral("フォルダの指定"), folderDialogStart());
    if (!chosen.isEmpty()) {
        m_search->end();
        m_browser.registerTopFolder(QFileInfo(chosen).isRoot() ? chosen : QDir::cleanPath(chosen));
    }
    setTopmost(true);
}

void MainWindow::onRemoveTopFolder()
{
    const int index = m_browser.currentTop();
    if (index < 0)
        return;
    const QString text = m_browser.topFolders().at(index) + QStringLiteral(" の登録を削除しますか？");
    if (!platform::dialogs().question(this, appinfo::applicationTitle(), text))
        return;
    m_search->end();
    m_browser.removeTopFolder(index);
}

// Widens the list about to open to its widest item; a list that would run
// off the right of the screen is moved left once it shows.
void MainWindow::onListDropDown(platform::DropDownComboBox* combo)
{
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(combo->itemText(i)));
    const int scrollBar = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
    const int width =
        dropDownWidth(widest, m_displayScale, combo->count(), combo->maxVisibleItems(), scrollBar);
    combo->setDroppedWidth(width);
    const QScreen* screen = this->screen();
    const int screenWidth = screen ? screen->geometry().width() : width;
    if (dropDownNeedsShift(width, screenWidth, x())) {
        m_droppedCombo = combo;
        QMetaObject::invokeMethod(this, &MainWindow::shiftOpenedList, Qt::QueuedConnection);
    }
}

void MainWindow::shiftOpenedList()
{
    platform::DropDownComboBox* combo = m_droppedCombo;
    m_droppedCombo = nullptr;
    if (!combo)
        return;
    QWidget* list = combo->listWindow();
    if (!list || !list->isVisible())
        return;
    const int comboLeft = combo->mapToGlobal(QPoint(0, 0)).x();
    list->move(shiftedListLeft(comboLeft, topFolderList->width(), list->width()), list->y());
}
