#pragma once
// The DXF viewer window: one drawing at a time, fitted into its image, with
// wheel and rubber-band zoom, middle-button pan, a layer list with a colour
// switch, and Shift-click picking and measuring. Created once at start-up,
// hidden; closing it only hides it. It owns the drawing store it shows, so
// that nothing else loading a drawing changes its picture; a drawing is read
// and prepared by a viewer::DrawingSession on a thread of its own, the window
// taking events meanwhile, and handed over once prepared; its draw index and
// the pictures of large drawings are made by a viewer::PictureSession, the
// window showing what arrives. What the image
// shows is a viewer::ViewState; the window draws it and turns events into
// its changes.
//
// The window's code is split by concern:
//   viewerwindow.cpp          construction, layout, events, opening, placing
//   viewerwindow_loading.cpp  opening a drawing, its handover, the one redraw routine
//   viewerwindow_zoompan.cpp  wheel, crosshair, rubber band, pan
//   viewerwindow_layers.cpp   layer list, layer flash and colour mode
//   viewerwindow_picking.cpp  Shift-click picking and measuring
#include "dxf/store.h"
#include "platform/canvas.h"
#include "platform/dialogreportsink.h"
#include "platform/imagebox.h"
#include "viewer/drawingsession.h"
#include "viewer/picking.h"
#include "viewer/picturesession.h"
#include "viewer/viewstate.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QWheelEvent;

class ViewerWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignedClientWidth = 265;
    static constexpr int kDesignedClientHeight = 148;
    // The size the window first opens at on screen, and the smallest size
    // worth opening beside the main window.
    static constexpr int kOpeningWidth = 900;
    static constexpr int kOpeningHeight = 600;
    static constexpr int kSmallestBesideWidth = 450;
    static constexpr int kSmallestBesideHeight = 300;
    // The layer flash: its pause between inversions, and how many times the
    // layer is shown.
    static constexpr int kFlashPauseMs = 100;
    static constexpr int kFlashes = 3;
    // Drawings of at least this many records take long to draw: a wheel step
    // or a released zoom or pan shows the picture before it moved and scaled
    // at once, while its own picture is drawn in the background; opening
    // one shows its frame until its first picture comes.
    static constexpr std::size_t kBackgroundRecords = 100000;

    // Builds the window, hidden.
    explicit ViewerWindow(QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // Opens a drawing: the colour mode back to colours, the window shown
    // (beside the main window when it opens) and titled with the file name,
    // then the drawing read beside it, also when the window was open
    // already; the drawing is shown once the session hands it over. A
    // drawing being read is dropped.
    void openDrawing(const QString& dxfFullName);
    // The window the viewer opens beside (the program's main window).
    void setMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }

    // The drawing shown, and its path.
    dxf::DxfStore& store() { return m_store; }
    const QString& drawingPath() const { return m_drawingPath; }
    // What reads the drawing: its signals tell when a read has ended.
    viewer::DrawingSession& session() { return m_session; }
    // What the image shows. After changing it, redrawView() shows it.
    viewer::ViewState& viewState() { return m_view; }
    const viewer::ViewState& viewState() const { return m_view; }

    // ---- controls ---------------------------------------------------------
    platform::ImageBox* image() const { return m_image; }
    QSplitter* splitter() const { return m_splitter; }
    QWidget* layerPanel() const { return m_layerPanel; }
    QToolButton* colourModeButton() const { return m_colourModeButton; } // "White / Color"
    QListWidget* layerList() const { return m_layerList; }
    QLineEdit* statusLine() const { return m_statusLine; }
    QProgressBar* progressBar() const { return m_progressBar; }

    // Whether the crosshair is drawn on the image, and a layer flashes.
    bool crosshairShown() const { return m_crosshair.shown; }
    // Whether the image shows a preview while the view's picture is drawn in
    // the background.
    bool pictureBeingDrawn() const { return !m_pictureExact; }
    bool layerFlashRunning() const { return m_flash.timer.isActive(); }

    // A fresh picture of the image's size: black, aqua border, the drawing
    // at the current view (or centred on center).
    void redrawView(bool noCull = false, bool coarse = false);
    void redrawView(const dxf::TAcadPoint& center, bool noCull, bool coarse);

    // ---- handlers -----------------------------------------------------------
    // One wheel step out (down) or in (up) about a screen point; true when
    // the turn was taken (the point is over the image).
    bool zoomOutAt(const QPoint& globalPos);
    bool zoomInAt(const QPoint& globalPos);
    void onImagePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at);
    void onImageMoved(Qt::KeyboardModifiers modifiers, QPoint at);
    void onImageReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at);
    void onLayerClicked(QListWidgetItem* item);
    void onColourModeToggled();
    void onImageResized();
    void onSplitterMoved();

    // Paints the text part of a layer item.
    void paintLayerItem(QPainter& painter, int row, const QRect& rect);

signals:
    // The window was closed (it is hidden, not destroyed).
    void closed();
    // The user asked for the program's main window.
    void mainWindowRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the mouse press under way does.
    enum class Drag { None, Band, Pan, Pick };

    void buildControls();
    void placeBesideMainWindow();
    // Empties the status line and the layer list and starts reading the
    // drawing; the drawing before is dropped meanwhile.
    void showRequestedDrawing();
    void startLoading(const QString& dxfName);
    void leaveDrawing();
    void showProgress(int percent);
    // What the session made of the drawing: shown, or the reasons it is not.
    void showReadDrawing(viewer::ReadDrawing& drawing);
    void showFirstPicture();
    void showOpenTime(quint64 stamp);
    void syncImageSize() { m_view.setImageSize(m_image->size()); }
    // Draws on the image's own picture with a canvas, then shows it.
    void paintOnImage(const std::function<void(platform::Canvas&)>& draw, bool now = false);
    // Shows the image's picture as it is now: at once, or with the next paint.
    void refreshImage(bool now);
    void blankImage();
    void showFramedPicture(const std::function<void(platform::Canvas&, int, int)>& draw);
    bool hasCaption() const { return !windowTitle().isEmpty(); }
    bool wheelStep(const QPoint& globalPos, double factor);
    void imageWheel(QWheelEvent* event);
    void fillLayerList(const dxf::DxfStore& layers);
    void applyLayerChecks();
    // The draw index of a large drawing, made by the picture session after
    // loading and taken when it arrives, so that the first zoomed view does
    // not wait for it. A view drawn here meanwhile visits every record
    // rather than waiting for the index.
    void startIndexBuild();
    void startDeferredIndexBuild();
    void takeIndex(dxf::DrawIndex& index);
    int drawViewHere(platform::Canvas& canvas, const QString& layer, const dxf::TAcadPoint& center,
                     int penWidth, bool noCull, bool coarse);
    // Wheel steps and released gestures of large drawings: the preview at
    // once, the picture drawn by the picture session and shown when it
    // arrives unless something newer was shown meanwhile. Dropping ends
    // every picture under way (each stops within a few thousand records);
    // settling shows the view's own picture now, drawn here if it was not
    // ready.
    bool drawsInBackground() const;
    QImage pictureWithoutMarks(bool crosshairShown, bool bandShown);
    void showMovedPicture(const viewer::ViewFields& shown, const QImage& source);
    void startBackgroundPicture(bool noCull = false, bool framed = true);
    void takeBackgroundPicture(quint64 stamp, const QImage& picture);
    void dropBackgroundPictures();
    void settlePicture();
    void drawCrosshair(platform::Canvas& canvas, QPoint at);
    void drawMarks(platform::Canvas& canvas, bool crosshair, bool band);
    static void setCrosshairPen(platform::Canvas& canvas);
    void eraseCrosshair();
    void drawBand(platform::Canvas& canvas, QPoint corner);
    void showPanPreview(QPoint offset);
    // The drawing drawn over the whole picture, its frame included (a
    // large drawing's in the background); painting does it here and now.
    void redrawAllLayers();
    void paintAllLayers();
    // The layer flash: each step inverts the layer's records on the image.
    void startFlash(const QString& layer);
    void flashStep();
    int invertFlashLayer(bool now);
    int drawFlashLayer(platform::Canvas& canvas);
    void repeatFlashInversion(QImage& picture);
    void stopFlash(bool restore);
    void pickAt(QPoint at);
    void drawPickHighlight();
    void releasePick();

    // Controls.
    platform::ImageBox* m_image = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_layerPanel = nullptr;
    QToolButton* m_colourModeButton = nullptr;
    QListWidget* m_layerList = nullptr;
    QLineEdit* m_statusLine = nullptr;
    QProgressBar* m_progressBar = nullptr;

    dxf::DxfStore m_store;
    QString m_drawingPath;
    viewer::ViewState m_view;
    viewer::WheelNotches m_wheel;
    QPointer<QWidget> m_mainWindow;
    bool m_placed = false;
    // Reports of the DXF reader, shown as message boxes of this window.
    platform::DialogReportSink m_reports{this};
    // Reads the drawings; gone with the window, it stops its read.
    viewer::DrawingSession m_session;
    // The monitor scale in percent (0: unknown); insets the layer items.
    int m_monitorScale = 0;

    // The press under way: what it does, where it was, and the other corner
    // of the rubber band as last drawn.
    Drag m_drag = Drag::None;
    QPoint m_pressAt;
    QPoint m_bandCorner;
    // The picture a pan preview moves: the one shown when the drag began,
    // or the one drawn since (each new picture forgets it); and how far the
    // preview shown moves it.
    QImage m_panSource;
    QPoint m_panOffset;
    // The crosshair as last drawn (in XOR: drawn again, it is gone).
    struct {
        QPoint at;
        bool shown = false;
    } m_crosshair;
    // The record picked by the press under way, and the line picked last.
    viewer::PickResult m_pick;
    dxf::TAcadLineBlk m_lastPickedLine;

    // Makes the draw index and the large drawing's pictures; declared after
    // the store, so that it is gone (its threads ended) before the store.
    viewer::PictureSession m_pictures;
    bool m_indexAfterPicture = false; // made once the first picture has come
    quint64 m_pictureStamp = 0; // of the picture the image waits for
    bool m_pictureExact = true; // false while a preview stands in for it
    bool m_pictureNoCull = false; // the picture awaited draws every record
    bool m_pictureFramed = true; // the picture awaited has the aqua frame
    bool m_arcEndsRaised = false; // so that pictures drawn at once write nothing
    // The open whose first picture is drawn in the background: its picture's
    // stamp (0: none awaited), its time and its status text.
    struct {
        quint64 stamp = 0;
        QElapsedTimer timer;
        QString text;
    } m_openTime;

    struct {
        QTimer timer;
        QString layer;
        int inversions = 0; // odd: the layer is shown inverted now
        int drawn = 0;      // records the inversion draws
        // The picture before and after the first inversion, and the layer
        // drawn inverting over the former with its colours inverted: every
        // later inversion is worked out from them pixel by pixel.
        QImage before, after, overInverted;
    } m_flash;
};
