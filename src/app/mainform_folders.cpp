// Folder registry and navigation: the registered top folders (ComboBox1),
// the folders of the chosen tree that hold drawings (ComboBox2), and the
// width of the opened drop-down lists.
#include "kestrelmainform.h"

#include "app/appinfo.h"
#include "app/dropdown.h"
#include "library/folderscan.h"
#include "platform/dialogs.h"
#include "platform/events.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace {

QString countText(qsizetype i, qsizetype n)
{
    return QStringLiteral("%1 / %2").arg(i).arg(n);
}

} // namespace

// The folder the folder dialog opens in: the current top folder while it
// exists, else the home folder (a desktop folder may not exist here).
QString TKestrelMainForm::folderDialogStart() const
{
    const QString top = ComboBox1->currentText();
    return !top.isEmpty() && QFileInfo(top).isDir() ? top : QDir::homePath();
}

// While matches are shown, g_dxfPath already holds their common folder, and the ComboBox2 item is
// a caption and no folder name. Otherwise the path is put together from the two lists.
// makeDwgImages reads it afresh in each round.
QString TKestrelMainForm::currentFolderPath() const
{
    if (isSearchShown())  // the common folder of the matches listed
        return g_dxfPath;
    return joinFolder(ComboBox1->currentText(), ComboBox2->currentText());
}

// The scans handle events between their steps, so another folder can be chosen or the window
// destroyed in the middle of one. Each scan keeps the number it started with: one started as 4
// gives up once the counter stands at 5. Call this after every pumpEvents, before touching the
// lists again.
bool TKestrelMainForm::scanStale(unsigned generation) const
{
    return m_destroyed || generation != m_scanGeneration;
}

void TKestrelMainForm::clearSlots()
{
    for (platform::ImageBox* image : ImgAry) {
        image->setHint(QString());
        image->fill(Qt::black);
    }
}

// Rebuilds ComboBox2 for the chosen top folder and then shows its first folder. Raising the
// generation comes first, so that a scan still waiting further down the call stack finds itself
// stale and adds nothing to the lists cleared here.
void TKestrelMainForm::ComboBox1Change()
{
    const unsigned generation = ++m_scanGeneration;
    // Once the search has ended, currentFolderPath follows the two lists again and no longer gives
    // the common folder of the matches.
    searchEnd();
    Edit1->clear();
    ComboBox2->clear();
    ComboBox3->clear();
    dxfNameSL.clear();
    g_dxfTop = 0;
    // With both flags set neither the wheel nor the repeat timer turns a page while the list is
    // empty; updatePageState sets them again from the real list.
    g_ImgUpNG = true;
    g_ImgDnNG = true;
    clearSlots();
    if (ComboBox1->count() == 0)
        return;

    // The trailing slash counts when the subfolder names are cut: with "D:/lib/" (7 characters),
    // "D:/lib/a/b" becomes "a/b", without a leading slash.
    const QString top = withTrailingSlash(ComboBox1->currentText());
    if (!QFileInfo(top).isDir()) {
        platform::dialogs().error(this, appinfo::applicationTitle(),
                                  QStringLiteral("指定されたパスが見つかりません。\n") + top);
        return;
    }

    // Drawings directly in the top folder.
    QStringList topDrawings = listDrawings(top, g_dxfExt);
    // The names are read already; this loop only shows the count and lets events through, so that
    // a newer choice can stop the scan.
    for (qsizetype i = 0; i < topDrawings.size(); ++i) {
        Edit1->setText(countText(i + 1, topDrawings.size()));
        platform::pumpEvents();
        if (scanStale(generation))
            return;
    }
    sortNames(topDrawings);
    ComboBox3->addItems(topDrawings);
    QStringList subFolders;
    // The item "." stands for the top folder itself and is offered only when drawings lie directly
    // in it.
    if (!topDrawings.isEmpty())
        subFolders.append(QStringLiteral("."));

    // Every folder below it that holds drawings.
    Edit1->setText(QStringLiteral("フォルダ検索中 ..."));
    platform::pumpEvents();
    if (scanStale(generation))
        return;
    // The callback answers false as soon as the scan is stale, which may leave the list
    // incomplete; hence the check that follows before it is used.
    const QStringList folders = listFoldersBelow(top, [&] {
        platform::pumpEvents();
        return !scanStale(generation);
    });
    if (scanStale(generation))
        return;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        Edit1->setText(countText(i + 1, folders.size()));
        platform::pumpEvents();
        if (scanStale(generation))
            return;
        if (holdsDrawing(folders[i], g_dxfExt))
            subFolders.append(folders[i].mid(top.size()));
    }
    sortNames(subFolders);
    ComboBox2->addItems(subFolders);

    if (ComboBox2->count() > 0) {
        // The selection comes before the call, because ComboBox2Change works on the current item.
        ComboBox2->setCurrentIndex(0);
        ComboBox2Change();
    } else {
        g_dxfPath = top;
        Edit1->setText(QStringLiteral("DWG ファイル検索中 ..."));
    }
}

// The search has the first say: its own item shows the matches again, and any other item ends the
// search before the folder is listed.
void TKestrelMainForm::ComboBox2Change()
{
    Edit1->clear();
    if (searchFolderChange())
        return;
    // makeDwgImages handles events while it lists a folder, so a new choice can arrive inside it.
    // The choice is only noted here, and the running call goes round again with the item then
    // selected; several choices in between cost one extra round.
    if (g_cmb2Busy) {
        m_cmb2Pending = true;
        return;
    }
    makeDwgImages();
}

void TKestrelMainForm::Button2Click()
{
    setTopmost(false);
    const QString chosen =
        platform::dialogs().chooseFolder(this, QStringLiteral("フォルダの指定"), folderDialogStart());
    if (!chosen.isEmpty()) {
        // Cleaning drops a trailing slash, so that "D:/lib/" and "D:/lib" count as the same folder
        // in the comparison below. A root is kept as it was chosen.
        const QString folder = QFileInfo(chosen).isRoot() ? chosen : QDir::cleanPath(chosen);
        bool registered = false;
        for (int i = 0; i < ComboBox1->count() && !registered; ++i)
            registered = ComboBox1->itemText(i).compare(folder, Qt::CaseInsensitive) == 0;
        if (!registered) {
            // The folder goes in before the first item that does not sort below it, which keeps a
            // sorted list sorted.
            int at = 0;
            while (at < ComboBox1->count() && nameLess(ComboBox1->itemText(at), folder))
                ++at;
            ComboBox1->insertItem(at, folder);
            ComboBox1->setCurrentIndex(at);
            ComboBox1Change();
        }
    }
    setTopmost(true);
}

void TKestrelMainForm::Button3Click()
{
    const int index = ComboBox1->currentIndex();
    if (index < 0)
        return;
    const QString text = ComboBox1->itemText(index) + QStringLiteral(" の登録を削除しますか？");
    if (!platform::dialogs().question(this, appinfo::applicationTitle(), text))
        return;
    ComboBox1->removeItem(index);
    // The first remaining folder takes over. With none left the index is -1, and ComboBox1Change
    // stops after emptying the lists and the slots. Only the registration goes; the folder on disk
    // is not touched.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    ComboBox1->update();
    ComboBox1Change();
}

// Widens the list about to open to its widest item; a list that would run
// off the right of the screen is moved left once it shows (WMApp).
void TKestrelMainForm::ComboBox1DropDown(platform::DropDownComboBox* combo)
{
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(combo->itemText(i)));
    const int scrollBar = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
    const int width =
        dropDownWidth(widest, g_DisplayScale, combo->count(), combo->maxVisibleItems(), scrollBar);
    combo->setDroppedWidth(width);
    const QScreen* screen = this->screen();
    const int screenWidth = screen ? screen->geometry().width() : width;
    if (dropDownNeedsShift(width, screenWidth, x())) {
        // The list is not on the screen yet, so it can't be moved here. The queued call runs once
        // control is back in the event loop, and m_droppedCombo tells it which list to move.
        m_droppedCombo = combo;
        QMetaObject::invokeMethod(this, &TKestrelMainForm::WMApp, Qt::QueuedConnection);
    }
}

void TKestrelMainForm::WMApp()
{
    // The pointer is taken and cleared at once, so a second queued call finds nothing to do. The
    // list may also have been closed again in the meantime.
    platform::DropDownComboBox* combo = m_droppedCombo;
    m_droppedCombo = nullptr;
    if (!combo)
        return;
    QWidget* list = combo->listWindow();
    if (!list || !list->isVisible())
        return;
    const int comboLeft = combo->mapToGlobal(QPoint(0, 0)).x();
    list->move(shiftedListLeft(comboLeft, ComboBox1->width(), list->width()), list->y());
}
