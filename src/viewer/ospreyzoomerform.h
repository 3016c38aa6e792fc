#pragma once
// The DXF viewer window: one drawing at a time, fitted into its image, with
// wheel and rubber-band zoom, middle-button pan, a layer list with a colour
// switch, and Shift-click picking and measuring. Created once at start-up,
// hidden; closing it only hides it. It owns the drawing store it shows, so
// that nothing else loading a drawing changes its picture.
//
// The window's code is split by concern:
//   ospreyzoomerform.cpp  construction, layout, events, opening, resizing
//   zoomer_loading.cpp    MakeDxfZoomer and RedrawView
//   zoomer_zoompan.cpp    wheel, crosshair, rubber band, pan
//   zoomer_layers.cpp     layer list and colour mode
//   zoomer_picking.cpp    Shift-click picking and measuring
#include "dxf/store.h"
#include "platform/canvas.h"
#include "platform/dialogreportsink.h"
#include "platform/imagebox.h"
#include "viewer/picking.h"
#include "viewer/viewmath.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSplitter>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QWheelEvent;

class TOspreyZoomerForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignedClientWidth = 265;
    static constexpr int kDesignedClientHeight = 148;
    // The size the window first opens at on screen.
    static constexpr int kOpeningWidth = 900;
    static constexpr int kOpeningHeight = 600;
    static constexpr double kFitScale = 0.95;

    // Builds the window (hidden) and runs FormCreate.
    explicit TOspreyZoomerForm(QWidget* parent = nullptr);
    ~TOspreyZoomerForm() override;

    // Opens a drawing: dxfFullName := the file, colour mode 0, the window
    // made visible, then FormShow (which loads it, also when the window was
    // open already).
    void openDrawing(const QString& dxfFullName);

    // The drawing this window shows.
    dxf::DxfStore& store() { return m_store; }

    // ---- controls ---------------------------------------------------------
    platform::ImageBox* Image1 = nullptr;     // the drawing
    QSplitter* Splitter1 = nullptr;           // between the image and Panel1
    QWidget* Panel1 = nullptr;                // right panel
    QToolButton* SpeedButton1 = nullptr;      // "White / Color"
    QListWidget* CheckListBox1 = nullptr;     // layers, owner-drawn
    QLineEdit* Edit1 = nullptr;               // status line
    QProgressBar* ProgressBar1 = nullptr;

    // ---- fields -------------------------------------------------------------
    double g_cadw = 0;
    double g_cadh = 0;
    dxf::TAcadPoint g_cadpt;
    double g_DispScale = 0;
    int g_CoSw = 0;
    dxf::TAcadPoint g_CadPtOld;
    double g_CadWOld = 0;
    double g_CadHOld = 0;
    QPoint g_DownPt;
    QPoint g_OldPt;
    bool g_ZoomFlag = false;
    bool g_PanFlag = false;
    bool g_PanNow = false;
    bool g_WheelNow = false;
    int dispScale = 0;
    dxf::TAcadLineBlk OldPickLine;
    int mvx = 0;
    int mvy = 0;
    bool mvflag = false;
    int mvret1 = -1;
    int mvret2 = -1;
    int mvret3 = -1;
    int mvret4 = -1;
    QString dxfFullName;

    // ---- start, opening, size (ospreyzoomerform.cpp) -----------------------
    void FormCreate();
    void FormShow();
    void FormResize();
    void Splitter1Moved();

    // ---- loading and redraw (zoomer_loading.cpp) ---------------------------
    void MakeDxfZoomer(const QString& dxfname);
    // A fresh picture of the image's size: black, aqua border, the drawing
    // at the current view (or centred on center).
    void RedrawView(bool NoCull = false, bool Coarse = false);
    void RedrawView(const dxf::TAcadPoint& center, bool NoCull, bool Coarse);

    // ---- zoom and pan (zoomer_zoompan.cpp) ---------------------------------
    // True when the turn was taken (the pointer is over the image).
    bool FormMouseWheelDown(const QPoint& globalPos);
    bool FormMouseWheelUp(const QPoint& globalPos);
    void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);
    void Image1MouseMove(Qt::KeyboardModifiers shift, int X, int Y);
    void Image1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);

    // ---- layers and colour mode (zoomer_layers.cpp) ------------------------
    void CheckListBox1DrawItem(QPainter& painter, int Index, const QRect& Rect);
    void CheckListBox1Click();
    void SpeedButton1Click();

    // The view fields as one value, and the view unit of the image.
    viewer::ViewFields view() const { return {g_cadpt, g_cadw, g_cadh}; }
    double viewUnit() const;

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
    void buildControls();
    void setView(const viewer::ViewFields& view);
    void saveView();
    // Draws on the image's own picture with a canvas, then shows it.
    void paintOnImage(const std::function<void(platform::Canvas&)>& draw, bool now = false);
    void blankImage();
    void showFramedPicture(const std::function<void(platform::Canvas&, int, int)>& draw);
    bool hasCaption() const { return !windowTitle().isEmpty(); }
    QPoint imageCenter() const;
    dxf::TAcadPoint worldAt(QPoint pixel) const;
    bool wheelStep(const QPoint& globalPos, double factor);
    void imageWheel(QWheelEvent* event);
    void fillLayerList();
    void drawCrosshair(platform::Canvas& canvas, int x, int y);
    static void setCrosshairPen(platform::Canvas& canvas);
    void eraseCrosshair();
    void drawBand(platform::Canvas& canvas, QPoint corner);
    void redrawAllLayers();
    // Flashes the layer three times; the number of its records drawn.
    int flashLayer(const QString& name);
    void pickAt(int X, int Y);
    void drawPickHighlight();
    void releasePick();

    dxf::DxfStore m_store;
    // Reports of the DXF reader, shown as message boxes of this window.
    platform::DialogReportSink m_reports{this};
    bool m_pickPressed = false;   // the press under way picked (Shift held)
    int m_wheelRemainder = 0;     // wheel turn short of one step
};

// The program's viewer window, made at start-up.
extern TOspreyZoomerForm* OspreyZoomerForm;
