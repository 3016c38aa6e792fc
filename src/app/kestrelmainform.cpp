// The main window: its controls, their designed layout, the popup menu, the
// About box, the window-size items and the routing of events to handlers.
#include "kestrelmainform.h"

#include "app/appinfo.h"
#include "app/conversioncommands.h"
#include "platform/appearance.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/topmost.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QWheelEvent>

// Points to the window from the start of its constructor to its destructor, and is null outside
// that time, so users of it have to check.
TKestrelMainForm* KestrelMainForm = nullptr;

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

// Makes a submenu and gives back both halves: the menu as the result, its entry in the parent menu
// through action. The name goes to the entry and the menu gets "Menu" added, so N10 yields an
// entry "N10" and a menu "N10Menu".
QMenu* addSubmenu(QMenu* menu, const QString& name, const QString& caption, QAction*& action)
{
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name + QStringLiteral("Menu"));
    action = sub->menuAction();
    action->setObjectName(name);
    return sub;
}

} // namespace

TKestrelMainForm::TKestrelMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                          | Qt::CustomizeWindowHint)
{
    KestrelMainForm = this;
    setObjectName(QStringLiteral("KestrelMainForm"));
    setWindowTitle(appinfo::mainCaption());
    setFont(platform::designFont(QStringLiteral("Tahoma"), 11));
    resize(kDesignedClientWidth, kDesignedClientHeight);
    // The order matters from here on. The controls and menu items must exist before
    // connectHandlers() uses their pointers, and FormCreate() runs last, on a window that is
    // complete and connected.
    buildControls();
    // Fixes the window at the size just set, so it cannot be resized by dragging its border.
    setClientSize(size());
    buildPopupMenu();
    buildSearch();
    connectHandlers();
    // Installs filters on the children that exist now, so it has to follow the building steps.
    watchWheelOf(this);
    FormCreate();
}

TKestrelMainForm::~TKestrelMainForm()
{
    // closeEvent() makes the same two calls, so a window that is closed and then destroyed runs
    // both twice; abandon() and FormDestroy() have to bear that.
    m_conversions->abandon();
    FormDestroy();
    // If a second window was created meanwhile, the pointer names that one and is left alone.
    if (KestrelMainForm == this)
        KestrelMainForm = nullptr;
}

void TKestrelMainForm::buildControls()
{
    const QFont listFont = platform::designFont(QStringLiteral("Tahoma"), 12);

    Panel101 = new QWidget(this);
    Panel101->setObjectName(QStringLiteral("Panel101"));
    // Positions are relative to Panel101, which is the parent of the three boxes.
    auto makeCombo = [&](const char* name, int x, int y) {
        auto* combo = new platform::DropDownComboBox(Panel101);
        combo->setObjectName(QLatin1String(name));
        combo->setGeometry(x, y, 200, 22);
        combo->setMaxVisibleItems(16);
        combo->setEditable(false);
        combo->setFont(listFont);
        return combo;
    };
    ComboBox1 = makeCombo("ComboBox1", 0, 1);
    ComboBox2 = makeCombo("ComboBox2", 1, 22);
    ComboBox3 = makeCombo("ComboBox3", 1, 44);

    Button2 = new QPushButton(QStringLiteral("追加"), Panel101);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(202, 0, 35, 25);
    Button3 = new QPushButton(QStringLiteral("削除"), Panel101);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(237, 0, 35, 25);
    Label1 = new QLabel(Panel101);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(214, 27);
    Label1->resize(58, 15);
    SpeedButton3 = new platform::SpeedButton(Panel101);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("<<"));
    SpeedButton3->setGeometry(202, 43, 35, 22);
    SpeedButton4 = new platform::SpeedButton(Panel101);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->setText(QStringLiteral(">>"));
    SpeedButton4->setGeometry(237, 43, 35, 22);

    Panel102 = new QWidget(this);
    Panel102->setObjectName(QStringLiteral("Panel102"));
    Shape1 = new platform::ShapeBox(Panel102);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setBrushColor(Qt::cyan);
    Shape1->setPenColor(Qt::cyan);

    Panel103 = new QWidget(this);
    Panel103->setObjectName(QStringLiteral("Panel103"));
    Edit1 = new platform::StatusLine(Panel103);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    // Neither a click nor the Tab key can move the keyboard focus into the status text.
    Edit1->setFocusPolicy(Qt::NoFocus);
    Edit1->setFont(listFont);
    Button1 = new QPushButton(QStringLiteral("中止"), Panel103);
    Button1->setObjectName(QStringLiteral("Button1"));
    // The button is as tall as its 23 pixel panel but starts at -2, so the panel cuts off its top
    // two rows and two rows stay free below it.
    Button1->setGeometry(200, -2, 75, 23);
    Button1->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Sets the period without starting the timer.
    Timer1->setInterval(100);

    // This first call also creates the picture slots, which connectHandlers() later walks through.
    layOutGrid();
}

void TKestrelMainForm::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N10Menu = addSubmenu(PopupMenu1, QStringLiteral("N10"), QStringLiteral("プレビューイメージ=拡大"), N10);
    N11 = addItem(N10Menu, QStringLiteral("N11"), QStringLiteral("拡大"));
    N12 = addItem(N10Menu, QStringLiteral("N12"), QStringLiteral("そのまま"));
    N13 = addSeparator(PopupMenu1);
    ODAFileConverter1 = addItem(PopupMenu1, QStringLiteral("ODAFileConverter1"),
                                QStringLiteral("ODAFileConverter.exe を登録 ..."));
    ODAFileConverter2 = addItem(PopupMenu1, QStringLiteral("ODAFileConverter2"),
                                QStringLiteral("変換中 ODAFileConverter を表示"));
    // Qt flips the check mark on a click by itself, so the item's state can simply be read when it
    // is needed.
    ODAFileConverter2->setCheckable(true);
    N2 = addSeparator(PopupMenu1);
    DWGDXF1 = addItem(PopupMenu1, QStringLiteral("DWGDXF1"), QStringLiteral("■ DWG->DXF 変換 -> 表示 ..."));
    DWGDXFBMP1 = addItem(PopupMenu1, QStringLiteral("DWGDXFBMP1"),
                         QStringLiteral("■ すべて DWG->DXF 変換 -> BMP 作成"));
    DWGDXFBMP2 = addItem(PopupMenu1, QStringLiteral("DWGDXFBMP2"),
                         QStringLiteral("■ トップフォルダ以下のすべて DWG->DXF 変換 -> BMP 作成"));
    N1 = addSeparator(PopupMenu1);
    CAD1Menu = addSubmenu(PopupMenu1, QStringLiteral("CAD1"), QStringLiteral("ターゲットCAD"), CAD1);
    AntoCAD1 = addItem(CAD1Menu, QStringLiteral("AntoCAD1"), QStringLiteral("AutoCAD"));
    BricsCAD1 = addItem(CAD1Menu, QStringLiteral("BricsCAD1"), QStringLiteral("BricsCAD"));
    IJCAD1 = addItem(CAD1Menu, QStringLiteral("IJCAD1"), QStringLiteral("IJCAD"));
    // The item is built and named like the others but stays out of the menu until something makes
    // it visible; the same holds for N6 and for CAD2 to CAD4 below.
    CAD1->setVisible(false);
    N6 = addItem(PopupMenu1, QStringLiteral("N6"), QStringLiteral("挿入設定 ..."));
    N6->setVisible(false);
    N9 = addSeparator(PopupMenu1);
    N8 = addItem(PopupMenu1, QStringLiteral("N8"), QStringLiteral("■ 説明ファイル作成、編集（メモ帳起動）"));
    N7 = addSeparator(PopupMenu1);
    LISP1 = addItem(PopupMenu1, QStringLiteral("LISP1"), QStringLiteral("■ ロード LISP"));
    N3 = addSeparator(PopupMenu1);
    CAD2 = addItem(PopupMenu1, QStringLiteral("CAD2"), QStringLiteral("■ CAD へ挿入（コマンド）"));
    CAD3 = addItem(PopupMenu1, QStringLiteral("CAD3"), QStringLiteral("■ CAD へ挿入（分解＋パージ）"));
    CAD4 = addItem(PopupMenu1, QStringLiteral("CAD4"), QStringLiteral("■ CAD へ挿入（配線カット＋繰り返し）"));
    CAD2->setVisible(false);
    CAD3->setVisible(false);
    CAD4->setVisible(false);
    N4 = addSeparator(PopupMenu1);
    N14Menu = addSubmenu(PopupMenu1, QStringLiteral("N14"), QStringLiteral("フォームサイズ"), N14);
    WidthWidth11 = addItem(N14Menu, QStringLiteral("WidthWidth11"), QStringLiteral("Width = Width +1"));
    WidthWidth12 = addItem(N14Menu, QStringLiteral("WidthWidth12"), QStringLiteral("Width = Width - 1"));
    HeightHeight11 = addItem(N14Menu, QStringLiteral("HeightHeight11"), QStringLiteral("Height = Height +1"));
    HeightHeight12 = addItem(N14Menu, QStringLiteral("HeightHeight12"), QStringLiteral("Height = Height -1"));
    N5 = addItem(PopupMenu1, QStringLiteral("N5"), QStringLiteral("■ バージョン情報 ..."));

    // Separators carry the names of the design too, so tests and later code find them.
    N13->setObjectName(QStringLiteral("N13"));
    N2->setObjectName(QStringLiteral("N2"));
    N1->setObjectName(QStringLiteral("N1"));
    N9->setObjectName(QStringLiteral("N9"));
    N7->setObjectName(QStringLiteral("N7"));
    N3->setObjectName(QStringLiteral("N3"));
    N4->setObjectName(QStringLiteral("N4"));
}

// Panel101 on top, Panel103 at the bottom, Panel102 in between; Shape1
// fills Panel102 and the 30 slots sit on it, 6 columns by 5 rows.
void TKestrelMainForm::layOutGrid()
{
    const int w = width();
    const int h = height();
    Panel101->setGeometry(0, 0, w, 66);
    Panel103->setGeometry(0, h - 23, w, 23);
    // The middle gets what the 66 pixel top and the 23 pixel bottom leave: a height of 600 gives
    // 511. Below 89 the difference would be negative, and setClientSize() allows heights down to
    // 1, so it is held at 0.
    Panel102->setGeometry(0, 66, w, qMax(0, h - 66 - 23));
    Shape1->setGeometry(0, 0, Panel102->width(), Panel102->height());
    const int editHeight = qMin(23, Edit1->sizeHint().height());
    // The line sits on the lower edge of its panel: a preferred height of 20 puts its top at 3,
    // and a height above 23 is cut to 23.
    Edit1->setGeometry(0, 23 - editHeight, w, editHeight);

    // The slots are created on the first call and merely moved on later ones. The first element
    // stands for the whole array, which must therefore start out null; resizeEvent() relies on the
    // same test.
    if (!PnlAry[0]) {
        for (int i = 0; i < kSlotCount; ++i) {
            auto* panel = new platform::BevelPanel(Panel102);
            // Object names count from 1 and the arrays from 0, so PnlAry[0] is "Panel1" and holds
            // "Image1".
            panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
            auto* image = new platform::ImageBox(panel);
            image->setObjectName(QStringLiteral("Image%1").arg(i + 1));
            PnlAry[i] = panel;
            ImgAry[i] = image;
        }
    }
    for (int i = 0; i < kSlotCount; ++i) {
        // The slots fill row by row. With 6 columns, index 8 lands in column 2 of row 1, both
        // counted from 0, and the added 2 keeps the grid off the panel's edge.
        PnlAry[i]->setGeometry((i % kColumns) * kSlotSize + 2, (i / kColumns) * kSlotSize + 2,
                               kSlotSize, kSlotSize);
        // Leaves one pixel free on each side, so the image does not cover the edge of its panel.
        ImgAry[i]->setGeometry(1, 1, kSlotSize - 2, kSlotSize - 2);
        // Shape1 fills the same parent, so the slots have to lie above it to be seen and to
        // receive the mouse.
        PnlAry[i]->raise();
    }
}

void TKestrelMainForm::connectHandlers()
{
    // activated comes when the user picks an entry, even the current one, and not when code
    // changes the selection, so filling a box does not call these handlers.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    connect(ComboBox3, &QComboBox::activated, this, [this] { ComboBox3Change(); });
    // The three boxes share one handler; the captured pointer tells it which list is opening.
    for (auto* combo : {ComboBox1, ComboBox2, ComboBox3})
        connect(combo, &platform::DropDownComboBox::dropDown, this,
                [this, combo] { ComboBox1DropDown(combo); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(SpeedButton3, &platform::SpeedButton::mouseDown, this, [this] { SpeedButton3MouseDown(); });
    connect(SpeedButton3, &platform::SpeedButton::mouseUp, this, [this] { SpeedButton3MouseUp(); });
    connect(SpeedButton4, &platform::SpeedButton::mouseDown, this, [this] { SpeedButton4MouseDown(); });
    connect(SpeedButton4, &platform::SpeedButton::mouseUp, this, [this] { SpeedButton4MouseUp(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    for (platform::ImageBox* image : ImgAry)
        connect(image, &platform::ImageBox::mouseMoved, this,
                [this](platform::ImageBox* sender, Qt::KeyboardModifiers shift, int x, int y) {
                    Image1MouseMove(sender, shift, x, y);
                });

    connect(N11, &QAction::triggered, this, [this] { N11Click(); });
    connect(N12, &QAction::triggered, this, [this] { N12Click(); });
    connect(N8, &QAction::triggered, this, [this] { N8Click(); });
    connect(N5, &QAction::triggered, this, [this] { N5Click(); });
    // The item is passed along because the shared handler tells the four apart by object name.
    for (QAction* item : {WidthWidth11, WidthWidth12, HeightHeight11, HeightHeight12})
        connect(item, &QAction::triggered, this, [this, item] { WidthWidth11Click(item); });
    connectConversionHandlers();
    connectCadHandlers();
}

void TKestrelMainForm::watchWheelOf(QWidget* widget)
{
    widget->installEventFilter(this);
    // findChildren() goes down through all levels, but a widget created after this call is not
    // watched.
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TKestrelMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The search sees the event first and may use it up; what it leaves goes on to the wheel
    // check.
    if (searchKeyFilter(watched, event))
        return true;
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The window test leaves out widgets with a window of their own, such as an opened
        // drop-down list, which keep their own scrolling. A purely horizontal turn has y of 0 and
        // is passed on. The last argument is true for a turn towards the user: y of -120 gives
        // true.
        if (widget && widget->window() == this && wheel->angleDelta().y() != 0
            && FormMouseWheel(wheel->globalPosition().toPoint(), wheel->angleDelta().y() < 0)) {
            wheel->accept();
            // Using the event up keeps the widget under the pointer from reacting as well; a combo
            // box would otherwise change its selection.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TKestrelMainForm::contextMenuEvent(QContextMenuEvent* event)
{
    // popup() returns at once, unlike exec(), so the handler does not wait for a choice.
    PopupMenu1->popup(event->globalPos());
    event->accept();
}

void TKestrelMainForm::closeEvent(QCloseEvent* event)
{
    m_conversions->abandon(); // no converter outlives the program
    FormDestroy();
    event->accept();
}

void TKestrelMainForm::setTopmost(bool on)
{
    platform::setStaysOnTop(this, on);
}

void TKestrelMainForm::N5Click()
{
    platform::dialogs().information(this, appinfo::applicationTitle(),
                                    appinfo::mainCaption() + QLatin1Char('\n') + appinfo::aboutLine());
}

// The four size items tell themselves apart by name; the new size is kept
// through the settings file.
void TKestrelMainForm::WidthWidth11Click(QObject* sender)
{
    if (!sender)
        return;
    const QString name = sender->objectName();
    QSize size = this->size();
    if (name == QLatin1String("WidthWidth11"))
        size.rwidth() += 1;
    else if (name == QLatin1String("WidthWidth12"))
        size.rwidth() -= 1;
    else if (name == QLatin1String("HeightHeight11"))
        size.rheight() += 1;
    else if (name == QLatin1String("HeightHeight12"))
        size.rheight() -= 1;
    else
        return;
    // The window has a fixed size, and a plain resize() would be held to the old limits;
    // setClientSize() moves the limits themselves.
    setClientSize(size);
}

void TKestrelMainForm::setClientSize(QSize size)
{
    // Sets minimum and maximum together. At least one pixel is kept each way, so repeated
    // shrinking stops there: 0 by 500 becomes 1 by 500.
    setFixedSize(size.expandedTo(QSize(1, 1)));
    // Called directly because Qt holds back the resize event of a window not yet shown and sends
    // none when the size stays the same.
    layOutGrid();
}

void TKestrelMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Qt sends this event on gaining and on losing activation; the second test lets just the gain
    // through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TKestrelMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An event arriving before buildControls() has finished must not lay anything out, since
    // layOutGrid() uses the panels unchecked.
    if (PnlAry[0])
        layOutGrid();
}
