/*
 * Builds the viewer's controls, routes Qt events to the window's handlers and opens drawings.
 * openDrawing keeps the path and shows the window; the show event, or a direct call when the
 * window is already visible, starts the read, and its progress, layers and drawing come back
 * through signals connected in the constructor. The image's mouse, wheel, leave and resize events
 * arrive through an event filter, which brings the view's size up to date before a wheel step or a
 * redraw. A resize either redraws at once or shows the old picture moved until a background one
 * arrives.
 */
#include "viewerwindow.h"

#include "platform/appearance.h"
#include "platform/screen.h"
#include "viewer/placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <utility>

namespace {

constexpr int kSplitterWidth = 6;
constexpr int kPanelWidth = 100;
constexpr int kButtonHeight = 17;
constexpr int kStatusHeight = 21;
constexpr int kProgressHeight = 10;
constexpr int kDesignFontPixels = 11; // 8 points at 96 DPI

} // namespace

// Paints the layer items: the list's own check box, then the rest of the
// item by the window's paintLayerItem.
class LayerItemDelegate : public QStyledItemDelegate {
public:
    LayerItemDelegate(ViewerWindow* window) : QStyledItemDelegate(window), m_window(window) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem check = option;
        initStyleOption(&check, index);
        const QWidget* widget = check.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The style places the box from the item's filled-in option, so the text starts right of
        // wherever this style draws it.
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, widget);
        QStyleOptionViewItem indicator = check;
        indicator.rect = box;
        indicator.state &= ~QStyle::State_HasFocus;
        // The primitive reads the check from the state flags, not from checkState; anything but
        // Qt::Checked is drawn as off.
        indicator.state |= check.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        // Fills the whole row, so it has to come before the box and the text.
        painter->fillRect(option.rect, Qt::black);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &indicator, painter, widget);
        QRect text = option.rect;
        text.setLeft(box.right() + 4);
        m_window->paintLayerItem(*painter, index.row(), text);
    }

private:
    ViewerWindow* m_window;
};

ViewerWindow::ViewerWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    // Closing the main window ends the program even while the viewer shows.
    setAttribute(Qt::WA_QuitOnClose, false);
    // First, because the lines after it already use the controls made here.
    buildControls();
    m_statusLine->clear();
    m_monitorScale = platform::displayScalePercent();
    m_flash.timer.setSingleShot(true);
    m_flash.timer.setInterval(kFlashPauseMs);
    connect(&m_flash.timer, &QTimer::timeout, this, [this] { flashStep(); });
    connect(&m_session, &viewer::DrawingSession::progressed, this,
            [this](int percent) { showProgress(percent); });
    connect(&m_session, &viewer::DrawingSession::layersRead, this,
            [this](const dxf::DxfStore& layers) { fillLayerList(layers); });
    connect(&m_session, &viewer::DrawingSession::handedOver, this,
            [this](viewer::ReadDrawing& drawing) { showReadDrawing(drawing); });
    // Session and window live on one thread, so the slot runs inside the emit; the reference is
    // good for that call, after which the session lets go of its index.
    connect(&m_pictures, &viewer::PictureSession::indexMade, this,
            [this](dxf::DrawIndex& index) { takeIndex(index); });
    connect(&m_pictures, &viewer::PictureSession::pictureDrawn, this,
            [this](quint64 stamp, const QImage& picture) { takeBackgroundPicture(stamp, picture); });
}

// The picture session goes before the store, stopping what it makes.
ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::buildControls()
{
    setObjectName(QStringLiteral("ViewerWindow"));
    setWindowTitle(QStringLiteral("OspreyZoomer"));
    setFont(platform::designFont(QStringLiteral("Tahoma"), kDesignFontPixels));
    setMinimumSize(kDesignedClientWidth, kDesignedClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setHandleWidth(kSplitterWidth);
    m_splitter->setChildrenCollapsible(false);
    m_image = new platform::ImageBox(m_splitter);
    m_image->setObjectName(QStringLiteral("drawingImage"));
    m_image->installEventFilter(this);

    m_layerPanel = new QWidget(m_splitter);
    auto* panelLayout = new QVBoxLayout(m_layerPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    m_colourModeButton = new QToolButton(m_layerPanel);
    m_colourModeButton->setText(QStringLiteral("White / Color"));
    m_colourModeButton->setAutoRaise(true);
    m_colourModeButton->setFixedHeight(kButtonHeight);
    m_colourModeButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_layerList = new QListWidget(m_layerPanel);
    // Sorting moves items as they are inserted, so a row number says nothing about the order in
    // which layers were added.
    m_layerList->setSortingEnabled(true);
    m_layerList->setUniformItemSizes(true);
    // The list doesn't own its delegate; the window does, as the delegate's parent.
    m_layerList->setItemDelegate(new LayerItemDelegate(this));
    QPalette listPalette = m_layerList->palette();
    // Matches the black the delegate fills each row with, so the empty space below the items looks
    // the same.
    listPalette.setColor(QPalette::Base, Qt::black);
    m_layerList->setPalette(listPalette);
    m_layerList->setContextMenuPolicy(Qt::CustomContextMenu);
    panelLayout->addWidget(m_colourModeButton);
    panelLayout->addWidget(m_layerList);

    m_splitter->addWidget(m_image);
    m_splitter->addWidget(m_layerPanel);
    // Extra width goes to the image; the layer panel keeps its own when the window grows.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    layout->addWidget(m_splitter, 1);

    m_statusLine = new QLineEdit(this);
    m_statusLine->setReadOnly(true);
    m_statusLine->setAlignment(Qt::AlignCenter);
    m_statusLine->setFocusPolicy(Qt::NoFocus);
    m_statusLine->setFixedHeight(kStatusHeight);
    layout->addWidget(m_statusLine);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setFixedHeight(kProgressHeight);
    m_progressBar->setTextVisible(false);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    layout->addWidget(m_progressBar);

    resize(kOpeningWidth, kOpeningHeight);
    // With the opening width of 900 the image gets 900 - 100 - 6 = 794 pixels and the panel 100.
    m_splitter->setSizes({kOpeningWidth - kPanelWidth - kSplitterWidth, kPanelWidth});

    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { onSplitterMoved(); });
    connect(m_colourModeButton, &QToolButton::clicked, this, [this] { onColourModeToggled(); });
    connect(m_layerList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { onLayerClicked(item); });
    connect(m_layerList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // On the heap and deleting itself on close, because popup returns while the menu is still
        // open.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("メインウィンドウを表示"), this,
                        [this] { emit mainWindowRequested(); });
        menu->popup(m_layerList->viewport()->mapToGlobal(at));
    });
}

void ViewerWindow::openDrawing(const QString& dxfFullName)
{
    m_drawingPath = dxfFullName;
    m_view.setColorMode(0);
    // A minimized window counts as visible too. Showing it again brings no show event that would
    // start the read, so the read is started here.
    if (isVisible()) {
        if (isMinimized())
            showNormal();
        activateWindow();
        showRequestedDrawing();
        return;
    }
    placeBesideMainWindow();
    show(); // the show event starts reading the drawing
    activateWindow();
}

void ViewerWindow::showRequestedDrawing()
{
    m_statusLine->clear();
    m_layerList->clear();
    startLoading(m_drawingPath);
}

void ViewerWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimized
    // window; reading again then would throw away the drawing on display.
    if (!event->spontaneous())
        showRequestedDrawing();
}

// The first time, and whenever the main window (which stays on top) would
// cover it, the viewer opens beside the main window.
void ViewerWindow::placeBesideMainWindow()
{
    if (!m_mainWindow || !m_mainWindow->isVisible())
        return;
    const QRect mainFrame = m_mainWindow->frameGeometry();
    // Once placed, the viewer stays where the user put it as long as the main window doesn't
    // overlap it.
    if (m_placed && !frameGeometry().intersects(mainFrame))
        return;
    QScreen* screen = m_mainWindow->screen();
    if (!screen)
        return;
    // The viewer's frame is taken to be as wide as the main window's.
    const QMargins frame(m_mainWindow->geometry().left() - mainFrame.left(),
                         m_mainWindow->geometry().top() - mainFrame.top(),
                         mainFrame.right() - m_mainWindow->geometry().right(),
                         mainFrame.bottom() - m_mainWindow->geometry().bottom());
    // size() is the client area while the placement works with whole frames. With margins of 8,
    // 31, 8 and 8, extra is 16 x 39 and a client of 900 x 600 counts as 916 x 639.
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QRect placed = viewer::ViewerPlacement(
        screen->availableGeometry(), mainFrame, size() + extra,
        QSize(kSmallestBesideWidth, kSmallestBesideHeight) + extra);
    // setGeometry sets the client area, so the margins come off again and the frame itself fills
    // the placed rectangle.
    setGeometry(placed.marginsRemoved(frame));
    m_placed = true;
}

void ViewerWindow::onImageResized()
{
    // The next picture carries no crosshair, so the flag is cleared first; its old value tells
    // pictureWithoutMarks whether the present picture has one to take out.
    const bool crosshair = std::exchange(m_crosshair.shown, false);
    // During a drag the view is redrawn here instead, even for a large drawing.
    if (m_drag == Drag::None && drawsInBackground()) {
        // The picture before, in the image's old size, shows the view meanwhile.
        showMovedPicture(m_view.view(), pictureWithoutMarks(crosshair, false));
        startBackgroundPicture();
        return;
    }
    redrawView();
}

void ViewerWindow::onSplitterMoved()
{
    // The image's resize has redrawn it already when the splitter moved.
    if (m_image->picture().size() != m_image->size())
        onImageResized();
}

void ViewerWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from closing the window itself; it is hidden below and can be
    // opened again.
    event->ignore();
    m_session.stop();
    m_progressBar->setValue(0);
    stopFlash(true);
    hide();
    emit closed();
}

// The wheel over the image: one zoom step per notch; finer wheels
// (touchpads) add up to a notch.
void ViewerWindow::imageWheel(QWheelEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    // Tested against the view's size, which eventFilter has just brought up to date. An ignored
    // event is left for other widgets to handle.
    if (!m_view.contains(m_image->mapFromGlobal(global))) {
        event->ignore();
        return;
    }
    event->accept();
    const int notches = m_wheel.add(event->angleDelta().y());
    for (int i = 0; i < notches; ++i)
        zoomInAt(global);
    // Counts downwards for negative turns: -2 notches run with i = 0 and -1, two steps out. Just
    // one of the two loops can run, and neither does while a touchpad's turns are still short of a
    // notch.
    for (int i = 0; i > notches; --i)
        zoomOutAt(global);
}

// Returning true keeps an event from the image box; leave and resize return false, so the box
// still handles them itself.
bool ViewerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_image)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A quick second click arrives as a double-click: a press as well.
        auto* e = static_cast<QMouseEvent*>(event);
        onImagePressed(e->button(), e->modifiers(), e->position().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        onImageMoved(e->modifiers(), e->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        onImageReleased(e->button(), e->modifiers(), e->position().toPoint());
        return true;
    }
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        syncImageSize();
        imageWheel(e);
        return e->isAccepted();
    }
    case QEvent::Leave:
        eraseCrosshair();
        return false;
    case QEvent::Resize:
        // The view learns the new size even while the image is hidden; drawing waits until it is
        // visible.
        syncImageSize();
        if (m_image->isVisible())
            onImageResized();
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Draws straight into the image box's own picture, so the marks stay in it until they are drawn
// over or taken out. Without a picture, draw isn't called and nothing is refreshed.
void ViewerWindow::paintOnImage(const std::function<void(platform::Canvas&)>& draw, bool now)
{
    QImage& picture = m_image->picture();
    if (picture.isNull())
        return;
    {
        // The inner block ends the canvas before the refresh, which may paint the picture on
        // screen immediately.
        platform::Canvas canvas(picture);
        draw(canvas);
    }
    refreshImage(now);
}

// repaint paints before it returns, for steps that must be seen while the GUI thread is busy;
// update waits for the event loop and merges several requests into one paint.
void ViewerWindow::refreshImage(bool now)
{
    if (now)
        m_image->repaint();
    else
        m_image->update();
}
