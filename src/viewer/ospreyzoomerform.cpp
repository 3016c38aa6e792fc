/*
 * Builds the viewer window and turns its Qt events into calls of the handlers that load, draw,
 * zoom and pan. openDrawing stores the path and the colour mode; FormShow, run directly or by the
 * show event, then resets the scale and starts the load. The image's mouse, wheel, leave and
 * resize events come in through an event filter. The handlers share the view fields (centre,
 * width, height), which view() bundles for the coordinate helpers and saveView sets aside.
 * Overlays are drawn into the image's own picture, which is then shown again.
 */
#include "ospreyzoomerform.h"

#include "platform/appearance.h"
#include "platform/screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>

TOspreyZoomerForm* OspreyZoomerForm = nullptr;

namespace {

constexpr int kSplitterWidth = 6;
constexpr int kPanelWidth = 100;
constexpr int kButtonHeight = 17;
constexpr int kStatusHeight = 21;
constexpr int kProgressHeight = 10;
// 8 * 96 / 72 = 10.67, rounded up to 11.
constexpr int kDesignFontPixels = 11; // 8 points at 96 DPI

} // namespace

// Paints the layer items: the list's own check box, then the rest of the
// item by the window's CheckListBox1DrawItem.
class LayerItemDelegate : public QStyledItemDelegate {
public:
    LayerItemDelegate(TOspreyZoomerForm* form) : QStyledItemDelegate(form), m_form(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem check = option;
        // Fills in the check state and the item features from the model; without them the style
        // could not place the check box.
        initStyleOption(&check, index);
        const QWidget* widget = check.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, widget);
        QStyleOptionViewItem indicator = check;
        indicator.rect = box;
        indicator.state &= ~QStyle::State_HasFocus;
        // The style reads the box's mark from these state flags, not from checkState.
        indicator.state |= check.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        // Black goes over the whole item first, so it must come before the box and the text.
        painter->fillRect(option.rect, Qt::black);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &indicator, painter, widget);
        QRect text = option.rect;
        // right() is the last pixel inside the box, so three pixels stay free: a box over 2 to 14
        // puts the text at 18.
        text.setLeft(box.right() + 4);
        m_form->CheckListBox1DrawItem(*painter, index.row(), text);
    }

private:
    TOspreyZoomerForm* m_form;
};

TOspreyZoomerForm::TOspreyZoomerForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    // Closing the main window ends the program even while the viewer shows.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The controls must exist first, as FormCreate clears Edit1.
    buildControls();
    FormCreate();
}

TOspreyZoomerForm::~TOspreyZoomerForm()
{
    // Only the window the global points to clears it; destroying another instance leaves it alone.
    if (OspreyZoomerForm == this)
        OspreyZoomerForm = nullptr;
}

void TOspreyZoomerForm::buildControls()
{
    setObjectName(QStringLiteral("OspreyZoomerForm"));
    setWindowTitle(QStringLiteral("OspreyZoomer"));
    setFont(platform::designFont(QStringLiteral("Tahoma"), kDesignFontPixels));
    setMinimumSize(kDesignedClientWidth, kDesignedClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(kSplitterWidth);
    Splitter1->setChildrenCollapsible(false);
    Image1 = new platform::ImageBox(Splitter1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->installEventFilter(this);

    Panel1 = new QWidget(Splitter1);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setText(QStringLiteral("White / Color"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFixedHeight(kButtonHeight);
    SpeedButton1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    CheckListBox1 = new QListWidget(Panel1);
    // Items are kept in sorted order, so a row number does not tell the order in which layers were
    // added.
    CheckListBox1->setSortingEnabled(true);
    CheckListBox1->setUniformItemSizes(true);
    CheckListBox1->setItemDelegate(new LayerItemDelegate(this));
    QPalette listPalette = CheckListBox1->palette();
    listPalette.setColor(QPalette::Base, Qt::black);
    CheckListBox1->setPalette(listPalette);
    CheckListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    panelLayout->addWidget(SpeedButton1);
    panelLayout->addWidget(CheckListBox1);

    // Adding a widget the splitter already holds moves it to the end. This fixes the image at
    // index 0 and the panel at 1, which the stretch factors and sizes below rely on.
    Splitter1->addWidget(Image1);
    Splitter1->addWidget(Panel1);
    // Extra width goes to the image; the panel keeps its own when the window grows.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    layout->addWidget(Splitter1, 1);

    Edit1 = new QLineEdit(this);
    Edit1->setReadOnly(true);
    Edit1->setAlignment(Qt::AlignCenter);
    Edit1->setFocusPolicy(Qt::NoFocus);
    Edit1->setFixedHeight(kStatusHeight);
    layout->addWidget(Edit1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setFixedHeight(kProgressHeight);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);

    resize(kOpeningWidth, kOpeningHeight);
    // 900 - 100 - 6 leaves 794 pixels for the image.
    Splitter1->setSizes({kOpeningWidth - kPanelWidth - kSplitterWidth, kPanelWidth});

    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(CheckListBox1, &QListWidget::itemClicked, this, [this] { CheckListBox1Click(); });
    connect(CheckListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("メインウィンドウを表示"), this,
                       [this] { emit mainWindowRequested(); });
        // The position comes in viewport coordinates, hence the viewport's mapping. exec blocks
        // until the menu closes, so the menu can live on the stack.
        menu.exec(CheckListBox1->viewport()->mapToGlobal(at));
    });
}

void TOspreyZoomerForm::FormCreate()
{
    Edit1->clear();
    dispScale = platform::displayScalePercent();
}

void TOspreyZoomerForm::FormShow()
{
    // The scale and the list still hold what the last drawing left, so both are reset before the
    // load.
    g_DispScale = kFitScale;
    Edit1->clear();
    CheckListBox1->clear();
    MakeDxfZoomer(dxfFullName);
}

void TOspreyZoomerForm::openDrawing(const QString& fullName)
{
    dxfFullName = fullName;
    g_CoSw = 0;
    // A window already visible gets no new show event, so FormShow is called directly. A minimized
    // one counts as visible too and is restored first.
    if (isVisible()) {
        if (isMinimized())
            showNormal();
        activateWindow();
        FormShow();
        return;
    }
    show(); // the show event runs FormShow
    activateWindow();
}

void TOspreyZoomerForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; running FormShow for them would load the drawing again.
    if (!event->spontaneous())
        FormShow();
}

void TOspreyZoomerForm::FormResize()
{
    mvflag = false;
    RedrawView();
}

void TOspreyZoomerForm::Splitter1Moved()
{
    // The image's resize has redrawn it already when the splitter moved.
    if (Image1->picture().size() != Image1->size())
        FormResize();
}

void TOspreyZoomerForm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from closing the window itself; it is only hidden, and
    // openDrawing can show it again.
    event->ignore();
    hide();
    emit closed();
}

// The wheel over the image: one zoom step per notch; finer wheels
// (touchpads) add up to a notch.
void TOspreyZoomerForm::imageWheel(QWheelEvent* event)
{
    // Three turns of -50 add up to -50, -100 and -150: the first two only wait, the third makes
    // one step down. The remainder then returns to 0, so the surplus 30 is dropped, and a single
    // turn of 240 is still one step.
    m_wheelRemainder += event->angleDelta().y();
    const int notch = QWheelEvent::DefaultDeltasPerStep;
    if (m_wheelRemainder > -notch && m_wheelRemainder < notch) {
        event->accept();
        return;
    }
    const bool down = m_wheelRemainder < 0;
    m_wheelRemainder = 0;
    const QPoint global = event->globalPosition().toPoint();
    const bool taken = down ? FormMouseWheelDown(global) : FormMouseWheelUp(global);
    // A turn the handlers do not take stays unaccepted; eventFilter then returns false and the
    // image handles it itself.
    event->setAccepted(taken);
}

bool TOspreyZoomerForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Image1)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint at = e->position().toPoint();
        Image1MouseDown(e->button(), e->modifiers(), at.x(), at.y());
        // Returning true ends the event here, so the image's own mouse handling does not run.
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint at = e->position().toPoint();
        Image1MouseMove(e->modifiers(), at.x(), at.y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint at = e->position().toPoint();
        Image1MouseUp(e->button(), e->modifiers(), at.x(), at.y());
        return true;
    }
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        imageWheel(e);
        return e->isAccepted();
    }
    case QEvent::Leave:
        // No further move over the image would erase the crosshair once the pointer has left. The
        // event still goes on to the image.
        eraseCrosshair();
        return false;
    case QEvent::Resize:
        // Resizes while the window is being built or hidden redraw nothing.
        if (Image1->isVisible())
            FormResize();
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

QPoint TOspreyZoomerForm::imageCenter() const
{
    return QPoint(Image1->width() / 2, Image1->height() / 2);
}

double TOspreyZoomerForm::viewUnit() const
{
    return viewer::ViewerUnit(view(), Image1->width(), Image1->height(), g_DispScale);
}

dxf::TAcadPoint TOspreyZoomerForm::worldAt(QPoint pixel) const
{
    // Takes the same view, image size and scale as viewUnit, so a point and a unit agree only if
    // none of them changes in between.
    return viewer::ViewerPixelToWorld(view(), pixel.x(), pixel.y(), Image1->width(),
                                      Image1->height(), g_DispScale);
}

void TOspreyZoomerForm::setView(const viewer::ViewFields& next)
{
    // The three fields change together; the scale and the saved view stay as they are.
    g_cadpt = next.center;
    g_cadw = next.width;
    g_cadh = next.height;
}

void TOspreyZoomerForm::saveView()
{
    // One view is kept: a second call overwrites the first, so call it before setView when the
    // present view is to be kept.
    g_CadPtOld = g_cadpt;
    g_CadWOld = g_cadw;
    g_CadHOld = g_cadh;
}

void TOspreyZoomerForm::paintOnImage(const std::function<void(platform::Canvas&)>& draw, bool now)
{
    QImage& picture = Image1->picture();
    // Without a picture draw is not called at all, so it must not carry work needed elsewhere.
    if (picture.isNull())
        return;
    {
        // The inner block destroys the canvas before the image is asked to show the picture.
        platform::Canvas canvas(picture);
        draw(canvas);
    }
    // repaint shows the change before returning; update only queues it, and several queued ones
    // may merge into one paint.
    if (now)
        Image1->repaint();
    else
        Image1->update();
}
