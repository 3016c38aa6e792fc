// The main window: its controls, their designed layout, the popup menu, the
// About box, the window-size items and the routing of events to handlers.
#include "mainwindow.h"

#include "app/appinfo.h"
#include "app/cadinsertion.h"
#include "app/conversioncommands.h"
#include "app/searchcontroller.h"
#include "library/dxfimage.h"
#include "platform/appearance.h"
#include "platform/dialogs.h"
#include "platform/screen.h"
#include "platform/topmost.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QWheelEvent>

namespace {

QAction* addSeparator(QMenu* menu)
{
    return menu->addSeparator();
}

QAction* addItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

// The name serves both objects: "previewMode" gives the menu "previewModeMenu" and its entry
// "previewModeItem". The entry comes back through the reference, so that its caption or visibility
// can be changed later.
QMenu* addSubmenu(QMenu* menu, const QString& name, const QString& caption, QAction*& action)
{
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name + QStringLiteral("Menu"));
    action = sub->menuAction();
    action->setObjectName(name + QStringLiteral("Item"));
    return sub;
}

// The frame around the slot of the arrow keys: a red outline over the slot,
// transparent inside and to the mouse.
class SlotFrame : public QWidget {
public:
    explicit SlotFrame(QWidget* parent) : QWidget(parent)
    {
        // The frame lies over a slot image, which must go on receiving mouse moves and
        // double-clicks. Without focus of its own it also leaves the arrow keys to the grid panel.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // Four bars, each 2 pixels thick, and nothing in between, so the picture below stays visible.
    // bottom() is the last row inside the rectangle: at a height of 100 it is 99, and the lower
    // bar starting at 98 fills rows 98 and 99. The right bar is placed the same way.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect r = rect();
        painter.fillRect(r.x(), r.y(), r.width(), 2, Qt::red);
        painter.fillRect(r.x(), r.bottom() - 1, r.width(), 2, Qt::red);
        painter.fillRect(r.x(), r.y(), 2, r.height(), Qt::red);
        painter.fillRect(r.right() - 1, r.y(), 2, r.height(), Qt::red);
    }
};

} // namespace

// Builds the window in an order its parts depend on: the search controller is given the drawing
// list and the search entry, so both are built first, and the handlers are connected before
// settings and folders are loaded.
MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint
                          | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(appinfo::mainCaption());
    setFont(platform::designFont(QStringLiteral("Tahoma"), 11));
    resize(kDesignedClientWidth, kDesignedClientHeight);
    buildControls();
    // Lays the grid out once more now that the frame exists, and fits the pictures at once without
    // waiting for the resize timer.
    setClientSize(size());
    buildPopupMenu();
    m_search = new SearchController(this, drawingList, searchItem, m_browser);
    connectHandlers();
    connectBrowser();
    // After all controls are built, because only widgets that exist by now get the filter, and
    // after m_search is created, because eventFilter uses it without a check.
    watchEventsOf(this);

    m_displayScale = platform::displayScalePercent();
    for (platform::ImageBox* image : slotImages)
        image->fill(Qt::black);
    readSettings();
    loadTopDirs();
    setTopmost(true);
}

// Does the same as closeEvent, for a window that is destroyed without having been closed. After an
// ordinary close both steps therefore run a second time, so they have to bear being repeated.
MainWindow::~MainWindow()
{
    m_conversions->abandon(); // no converter outlives the program
    saveState();
}

// Creates the controls with their fixed places inside the panels; the panels themselves get their
// geometry from layOutGrid, which is called near the end, when everything it moves exists.
void MainWindow::buildControls()
{
    const QFont listFont = platform::designFont(QStringLiteral("Tahoma"), 12);

    topPanel = new QWidget(this);
    topPanel->setObjectName(QStringLiteral("topPanel"));
    // The three lists share size and font and differ only in name and place. They stand one below
    // the other at 1, 22 and 44, which fills the top panel's height of 66.
    auto makeCombo = [&](const char* name, int x, int y) {
        auto* combo = new platform::DropDownComboBox(topPanel);
        combo->setObjectName(QLatin1String(name));
        combo->setGeometry(x, y, 200, 22);
        combo->setMaxVisibleItems(16);
        combo->setEditable(false);
        combo->setFont(listFont);
        return combo;
    };
    topFolderList = makeCombo("topFolderList", 0, 1);
    folderList = makeCombo("folderList", 1, 22);
    drawingList = makeCombo("drawingList", 1, 44);

    addTopFolderButton = new QPushButton(QStringLiteral("追加"), topPanel);
    addTopFolderButton->setObjectName(QStringLiteral("addTopFolderButton"));
    addTopFolderButton->setGeometry(202, 0, 35, 25);
    removeTopFolderButton = new QPushButton(QStringLiteral("削除"), topPanel);
    removeTopFolderButton->setObjectName(QStringLiteral("removeTopFolderButton"));
    removeTopFolderButton->setGeometry(237, 0, 35, 25);
    pageLabel = new QLabel(topPanel);
    pageLabel->setObjectName(QStringLiteral("pageLabel"));
    pageLabel->setTextFormat(Qt::PlainText);
    pageLabel->move(214, 27);
    pageLabel->resize(58, 15);
    pageBack = new platform::SpeedButton(topPanel);
    pageBack->setObjectName(QStringLiteral("pageBack"));
    pageBack->setText(QStringLiteral("<<"));
    pageBack->setGeometry(202, 43, 35, 22);
    pageForward = new platform::SpeedButton(topPanel);
    pageForward->setObjectName(QStringLiteral("pageForward"));
    pageForward->setText(QStringLiteral(">>"));
    pageForward->setGeometry(237, 43, 35, 22);

    gridPanel = new QWidget(this);
    gridPanel->setObjectName(QStringLiteral("gridPanel"));
    // Created before the slots, its siblings in the same panel, so it lies behind them.
    gridBackground = new platform::ShapeBox(gridPanel);
    gridBackground->setObjectName(QStringLiteral("gridBackground"));
    gridBackground->setBrushColor(Qt::cyan);
    gridBackground->setPenColor(Qt::cyan);
    // The grid takes the focus (a click on a slot gives it) for its keys.
    gridPanel->setFocusPolicy(Qt::StrongFocus);

    bottomPanel = new QWidget(this);
    bottomPanel->setObjectName(QStringLiteral("bottomPanel"));
    statusLine = new platform::StatusLine(bottomPanel);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setReadOnly(true);
    // The line only shows text; a click on it doesn't take the keyboard away from the grid.
    statusLine->setFocusPolicy(Qt::NoFocus);
    statusLine->setFont(listFont);
    cancelButton = new QPushButton(QStringLiteral("中止"), bottomPanel);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(200, -2, 75, 23);
    cancelButton->hide();

    pageRepeatTimer = new QTimer(this);
    pageRepeatTimer->setObjectName(QStringLiteral("pageRepeatTimer"));
    // The tick of the page repeat in milliseconds: ten pages a second at most while a paging
    // button is held.
    pageRepeatTimer->setInterval(100);
    slotResizeTimer = new QTimer(this);
    slotResizeTimer->setObjectName(QStringLiteral("slotResizeTimer"));
    // Each start begins the 150 ms anew, so a row of resize steps ends in one call of
    // fitSlotPictures, after the last of them.
    slotResizeTimer->setSingleShot(true);
    slotResizeTimer->setInterval(150);

    // The first call creates the slots. slotFrame has to be null until after it, as layOutGrid
    // takes a frame to mean that the window is complete and would then place it and start the
    // resize timer.
    layOutGrid();
    slotFrame = new SlotFrame(gridPanel);
    slotFrame->setObjectName(QStringLiteral("slotFrame"));
    slotFrame->hide();
    // Needs the size the slot images have just been given by layOutGrid.
    fitSlotPictures();
}

// Creates the entries only; connectHandlers and the functions it calls tie them to their actions.
// The order of the calls is the order in the menu.
void MainWindow::buildPopupMenu()
{
    popupMenu = new QMenu(this);
    popupMenu->setObjectName(QStringLiteral("popupMenu"));
    searchItem = addItem(popupMenu, QStringLiteral("searchItem"), QStringLiteral("■ 検索 ..."));
    searchItem->setShortcut(QKeySequence::Find);
    addAction(searchItem);  // Ctrl+F over the whole window
    addSeparator(popupMenu);
    previewModeMenu = addSubmenu(popupMenu, QStringLiteral("previewMode"),
                                 QStringLiteral("プレビューイメージ=拡大"), previewModeItem);
    previewFitItem = addItem(previewModeMenu, QStringLiteral("previewFitItem"), QStringLiteral("拡大"));
    previewAsIsItem = addItem(previewModeMenu, QStringLiteral("previewAsIsItem"), QStringLiteral("そのまま"));
    showDxfItem = addItem(popupMenu, QStringLiteral("showDxfItem"), QStringLiteral("DXF ファイルも表示"));
    // The mark is set before connectHandlers runs, so it is not passed on to m_browser from here.
    // The same holds for the background pictures entry below.
    showDxfItem->setCheckable(true);
    showDxfItem->setChecked(true);
    backgroundPicturesItem = addItem(popupMenu, QStringLiteral("backgroundPicturesItem"),
                                     QStringLiteral("バックグラウンドで図を作成"));
    backgroundPicturesItem->setCheckable(true);
    backgroundPicturesItem->setChecked(true);
    addSeparator(popupMenu);
    registerConverterItem = addItem(popupMenu, QStringLiteral("registerConverterItem"),
                                    QStringLiteral("ODAFileConverter.exe を登録 ..."));
    showConverterItem = addItem(popupMenu, QStringLiteral("showConverterItem"),
                                QStringLiteral("変換中 ODAFileConverter を表示"));
    showConverterItem->setCheckable(true);
    addSeparator(popupMenu);
    viewDrawingItem = addItem(popupMenu, QStringLiteral("viewDrawingItem"),
                              QStringLiteral("■ DWG->DXF 変換 -> 表示 ..."));
    folderBitmapsItem = addItem(popupMenu, QStringLiteral("folderBitmapsItem"),
                                QStringLiteral("■ すべて DWG->DXF 変換 -> BMP 作成"));
    treeBitmapsItem = addItem(popupMenu, QStringLiteral("treeBitmapsItem"),
                              QStringLiteral("■ トップフォルダ以下のすべて DWG->DXF 変換 -> BMP 作成"));
    addSeparator(popupMenu);
    targetCadMenu = addSubmenu(popupMenu, QStringLiteral("targetCad"), QStringLiteral("ターゲットCAD"),
                               targetCadItem);
    autoCadItem = addItem(targetCadMenu, QStringLiteral("autoCadItem"), QStringLiteral("AutoCAD"));
    bricsCadItem = addItem(targetCadMenu, QStringLiteral("bricsCadItem"), QStringLiteral("BricsCAD"));
    ijCadItem = addItem(targetCadMenu, QStringLiteral("ijCadItem"), QStringLiteral("IJCAD"));
    // Hiding the submenu's entry takes the three CAD names out of the menu with it.
    targetCadItem->setVisible(false);
    insertionSettingsItem = addItem(popupMenu, QStringLiteral("insertionSettingsItem"),
                                    QStringLiteral("挿入設定 ..."));
    insertionSettingsItem->setVisible(false);
    // QMenu draws neighbouring separators as one, so the hidden entries between them leave no
    // double line.
    addSeparator(popupMenu);
    editDescriptionsItem = addItem(popupMenu, QStringLiteral("editDescriptionsItem"),
                                   QStringLiteral("■ 説明ファイル作成、編集（メモ帳起動）"));
    addSeparator(popupMenu);
    loadLispItem = addItem(popupMenu, QStringLiteral("loadLispItem"), QStringLiteral("■ ロード LISP"));
    addSeparator(popupMenu);
    insertCommandItem = addItem(popupMenu, QStringLiteral("insertCommandItem"),
                                QStringLiteral("■ CAD へ挿入（コマンド）"));
    insertExplodedItem = addItem(popupMenu, QStringLiteral("insertExplodedItem"),
                                 QStringLiteral("■ CAD へ挿入（分解＋パージ）"));
    insertCutRepeatItem = addItem(popupMenu, QStringLiteral("insertCutRepeatItem"),
                                  QStringLiteral("■ CAD へ挿入（配線カット＋繰り返し）"));
    // The insertion by double-click doesn't depend on these entries: onSlotDoubleClicked calls
    // m_cadInsertion itself.
    insertCommandItem->setVisible(false);
    insertExplodedItem->setVisible(false);
    insertCutRepeatItem->setVisible(false);
    addSeparator(popupMenu);
    windowSizeMenu = addSubmenu(popupMenu, QStringLiteral("windowSize"), QStringLiteral("フォームサイズ"),
                                windowSizeItem);
    // These four change the size by one pixel at a time through resizeClientBy, for a finer
    // setting than dragging the border gives.
    widthPlusItem = addItem(windowSizeMenu, QStringLiteral("widthPlusItem"), QStringLiteral("Width = Width +1"));
    widthMinusItem = addItem(windowSizeMenu, QStringLiteral("widthMinusItem"), QStringLiteral("Width = Width - 1"));
    heightPlusItem = addItem(windowSizeMenu, QStringLiteral("heightPlusItem"), QStringLiteral("Height = Height +1"));
    heightMinusItem = addItem(windowSizeMenu, QStringLiteral("heightMinusItem"), QStringLiteral("Height = Height -1"));
    aboutItem = addItem(popupMenu, QStringLiteral("aboutItem"), QStringLiteral("■ バージョン情報 ..."));
}

// The top panel, the bottom panel, the grid panel in between; the grid's
// background fills it and the 30 slots sit on it, 6 columns by 5 rows. The
// slots share the grid's width and height, never smaller than designed; the
// pictures are made again at the new size once the resizing rests.
void MainWindow::layOutGrid()
{
    const int w = width();
    const int h = height();
    topPanel->setGeometry(0, 0, w, 66);
    bottomPanel->setGeometry(0, h - 23, w, 23);
    // What the top panel (66) and the bottom panel (23) leave over: a window 700 high has a grid
    // of 611. In a very low window the height stops at 0 and doesn't turn negative.
    gridPanel->setGeometry(0, 66, w, qMax(0, h - 66 - 23));
    gridBackground->setGeometry(0, 0, gridPanel->width(), gridPanel->height());
    // The line sits at the lower edge of its panel: with a preferred height of 20 it starts at 3,
    // and it never gets higher than the panel's 23.
    const int editHeight = qMin(23, statusLine->sizeHint().height());
    statusLine->setGeometry(0, 23 - editHeight, w, editHeight);

    // The slots are made on the first call and only moved by later ones, so their connections and
    // pictures survive a resize.
    if (!slotPanels[0]) {
        for (int i = 0; i < kSlotCount; ++i) {
            auto* panel = new platform::BevelPanel(gridPanel);
            panel->setObjectName(QStringLiteral("slotPanel%1").arg(i + 1));
            auto* image = new platform::ImageBox(panel);
            image->setObjectName(QStringLiteral("slotImage%1").arg(i + 1));
            slotPanels[i] = panel;
            slotImages[i] = image;
        }
    }
    // Whole-number division: at a width of 609 each of the 6 columns gets (609 - 4) / 6 = 100
    // pixels if that is not below kSlotSize, and the 5 left over stay free at the right. In a
    // window too small for the designed size the slots keep it, and the panel cuts off what
    // doesn't fit.
    const int slotWidth = qMax(kSlotSize, (w - 4) / kColumns);
    const int slotHeight = qMax(kSlotSize, (gridPanel->height() - 2) / kRows);
    for (int i = 0; i < kSlotCount; ++i) {
        // Slots are numbered row by row: with 6 columns slot 8 is in column 2 of row 1, so it
        // starts at 2 * slotWidth + 2 and slotHeight + 2.
        slotPanels[i]->setGeometry((i % kColumns) * slotWidth + 2, (i / kColumns) * slotHeight + 2,
                                   slotWidth, slotHeight);
        // One pixel is left free on each side for the bevel that the panel draws around the
        // picture.
        slotImages[i]->setGeometry(1, 1, slotWidth - 2, slotHeight - 2);
        slotPanels[i]->raise();
    }
    if (slotFrame) {
        // The slots have moved, so the frame is set on its slot again. The pictures wait for the
        // timer, as making them at every step of a drag would be slow.
        setKeySlot(m_keySlot);
        slotResizeTimer->start();
    }
}

// The pictures of the page at the size of the slots' images.
void MainWindow::fitSlotPictures()
{
    // All slots have the same size, so the first one stands for the rest.
    m_browser.setSlotSize(slotImages[0]->size());
}

// Ties the controls to their handlers; the conversion, CAD and drag connections follow in
// functions of their own. It is called once, since a second call would connect everything twice
// and run each handler twice.
void MainWindow::connectHandlers()
{
    // The signal activated comes only from a choice by the user. Filling a list or selecting an
    // item from code doesn't call these handlers, so code that does so has to show the result
    // itself.
    connect(topFolderList, &QComboBox::activated, this, &MainWindow::onTopFolderChosen);
    connect(folderList, &QComboBox::activated, this, &MainWindow::onFolderChosen);
    connect(drawingList, &QComboBox::activated, this, &MainWindow::onDrawingChosen);
    for (auto* combo : {topFolderList, folderList, drawingList})
        connect(combo, &platform::DropDownComboBox::dropDown, this,
                [this, combo] { onListDropDown(combo); });
    connect(addTopFolderButton, &QPushButton::clicked, this, &MainWindow::onAddTopFolder);
    connect(removeTopFolderButton, &QPushButton::clicked, this, &MainWindow::onRemoveTopFolder);
    // Pressing starts the repeat and releasing ends it, so the two signals of a button must stay
    // connected as a pair.
    connect(pageBack, &platform::SpeedButton::mouseDown, this, [this] { startRepeat(Repeat::Back); });
    connect(pageBack, &platform::SpeedButton::mouseUp, this, &MainWindow::releaseRepeat);
    connect(pageForward, &platform::SpeedButton::mouseDown, this, [this] { startRepeat(Repeat::Forward); });
    connect(pageForward, &platform::SpeedButton::mouseUp, this, &MainWindow::releaseRepeat);
    connect(pageRepeatTimer, &QTimer::timeout, this, &MainWindow::onRepeatTick);
    connect(slotResizeTimer, &QTimer::timeout, this, &MainWindow::fitSlotPictures);
    auto* readAgain = new QShortcut(QKeySequence(Qt::Key_F5), this);
    readAgain->setObjectName(QStringLiteral("readFoldersAgainKey"));
    // F5 works whichever control of the window has the focus.
    readAgain->setContext(Qt::WindowShortcut);
    connect(readAgain, &QShortcut::activated, this, &MainWindow::onReadFoldersAgain);
    for (int i = 0; i < kSlotCount; ++i) {
        // The slot number is captured by value, so each connection keeps its own. It is the place
        // on the page, not the index of a drawing, which changes with the page.
        connect(slotImages[i], &platform::ImageBox::mouseMoved, this, [this, i] { onSlotHovered(i); });
        connect(slotImages[i], &platform::ImageBox::doubleClicked, this, [this, i] { onSlotDoubleClicked(i); });
    }

    connect(previewFitItem, &QAction::triggered, this, [this] { onPreviewModeChosen(true); });
    connect(previewAsIsItem, &QAction::triggered, this, [this] { onPreviewModeChosen(false); });
    // A check item: choosing it inverts its mark, and the drawings listed follow.
    connect(showDxfItem, &QAction::triggered, this, [this](bool on) { m_browser.setShowDxf(on); });
    // toggled, unlike triggered above, also comes when code changes the mark, so a mark set later
    // by code reaches m_browser without a separate call.
    connect(backgroundPicturesItem, &QAction::toggled, this,
            [this](bool on) { m_browser.setBackgroundPicturesOn(on); });
    connect(&m_browser, &library::LibraryBrowser::backgroundStatusChanged, this,
            &MainWindow::showBackgroundStatus);
    connect(editDescriptionsItem, &QAction::triggered, this, &MainWindow::onEditDescriptions);
    connect(aboutItem, &QAction::triggered, this, &MainWindow::onAbout);
    connect(widthPlusItem, &QAction::triggered, this, [this] { resizeClientBy(QSize(1, 0)); });
    connect(widthMinusItem, &QAction::triggered, this, [this] { resizeClientBy(QSize(-1, 0)); });
    connect(heightPlusItem, &QAction::triggered, this, [this] { resizeClientBy(QSize(0, 1)); });
    connect(heightMinusItem, &QAction::triggered, this, [this] { resizeClientBy(QSize(0, -1)); });
    connectConversionHandlers();
    connectCadHandlers();
    connectGridDrag();
}

// Wheel turns anywhere in the window page the grid when over it; a right
// button on a drop-down list opens the window's popup menu, not the list.
void MainWindow::watchEventsOf(QWidget* widget)
{
    // findChildren looks through all levels below the widget, not just its direct children.
    // Widgets created afterwards have no filter until this is called for them.
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Sees the events of the watched widgets before they do; true ends an event here, and false lets
// it go on to its widget. The search is asked first, so it can take a key before the grid does.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_search->filterEvent(watched, event))
        return true;
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The opened list of a drop-down box is a window of its own and keeps its wheel turns, and
        // a purely sideways turn has no y part and is left alone. When onGridWheel declines, the
        // event goes on to the widget as usual.
        if (widget && widget->window() == this && wheel->angleDelta().y() != 0
            && onGridWheel(wheel->globalPosition().toPoint(), wheel->angleDelta().y())) {
            wheel->accept();
            return true;
        }
    }
    if (watched == gridPanel && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Ctrl, Shift or Alt are not grid keys and pass through. The keypad modifier is
        // let in because keypad keys carry it, and on macOS the arrow keys do as well.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (onGridKey(key->key()))
                return true;
        }
    }
    if (watched == topFolderList || watched == folderList || watched == drawingList) {
        const auto type = event->type();
        // Press, double-click and release are all held back, since the list could open on one of
        // them. The request for the context menu is an event of its own and is answered below.
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
             || type == QEvent::MouseButtonRelease)
            && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;  // the list stays closed
        if (type == QEvent::ContextMenu) {
            popupMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A double-click on a slot inserts its drawing into the CAD; on an empty
// slot it does nothing.
void MainWindow::onSlotDoubleClicked(int slot)
{
    // Negative for a slot without a drawing, as on a last page that is not full.
    if (m_browser.drawingOfSlot(slot) < 0)
        return;
    // Makes this slot's drawing the current one first, as insertableDrawingPath is not told the
    // slot.
    onSlotHovered(slot);
    // A page repeat still running could turn the page during the insertion; the timer also gets
    // back the interval set in buildControls.
    stopRepeat();
    pageRepeatTimer->setInterval(100);
    m_cadInsertion->insert(insertableDrawingPath());
}

// The slot under a point of the screen (0..29), or -1.
int MainWindow::slotAt(const QPoint& globalPos) const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (slotPanels[i]->rect().contains(slotPanels[i]->mapFromGlobal(globalPos)))
            return i;
    return -1;
}

// A right-click on a slot makes its drawing the one the menu's commands act on.
void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    const int slot = slotAt(event->globalPos());
    // Over an empty slot or outside the grid the current drawing stays as it is, and the menu
    // opens all the same.
    if (slot >= 0 && m_browser.drawingOfSlot(slot) >= 0)
        onSlotHovered(slot);
    popupMenu->popup(event->globalPos());
    event->accept();
}

// Running conversions are given up before the state is saved, and the close is then accepted
// without a question.
void MainWindow::closeEvent(QCloseEvent* event)
{
    m_conversions->abandon(); // no converter outlives the program
    saveState();
    event->accept();
}

void MainWindow::setTopmost(bool on)
{
    platform::setStaysOnTop(this, on);
}

void MainWindow::onAbout()
{
    platform::dialogs().information(this, appinfo::applicationTitle(),
                                    appinfo::mainCaption() + QLatin1Char('\n') + appinfo::aboutLine());
}

// The new size is kept through the settings file.
void MainWindow::resizeClientBy(QSize delta)
{
    setClientSize(size() + delta);
}

// Sets the size from code, for the settings and the size entries. The layout is called directly,
// because Qt sends no resize event when the size stays the same and holds it back while the window
// is hidden.
void MainWindow::setClientSize(QSize size)
{
    resize(size.expandedTo(QSize(1, 1)));
    layOutGrid();
    // A single change needs no waiting: the timer that layOutGrid has just started is stopped and
    // the pictures are fitted now. During construction there may be no frame yet, and
    // buildControls does the fitting itself.
    if (slotFrame) {
        slotResizeTimer->stop();
        fitSlotPictures();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Before buildControls has made the slots, the panels that layOutGrid moves may not exist
    // either.
    if (slotPanels[0])
        layOutGrid();
}
