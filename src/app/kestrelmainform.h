#pragma once
// The main window: three drop-down lists (top folder, folder of the tree,
// drawing), a grid of 30 thumbnails that pages through the folder's drawings,
// a status line and a popup menu with every command.
//
// The window's code is split by concern:
//   kestrelmainform.cpp        construction, layout, popup menu, About box, sizes
//   mainform_settings.cpp      FormCreate / FormDestroy, settings file, top-folder list
//   mainform_folders.cpp       folder registry and navigation
//   mainform_grid.cpp          thumbnail grid and paging
//   mainform_pictures.cpp      the picture of one slot, preview-mode items
//   mainform_descriptions.cpp  descriptions of the drawing under the pointer
//   mainform_dxfimage.cpp      DXF thumbnails into the program's drawing store
//   mainform_conversion.cpp    DWG-to-DXF conversion: view, folder and tree commands
//   mainform_cad.cpp           the CAD insertion controller wired to the items and slots
//   mainform_search.cpp        library search shown in the grid
#include "app/dwgtodxf.h"
#include "platform/controls.h"
#include "platform/dialogreportsink.h"
#include "platform/imagebox.h"
#include "platform/textfile.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

namespace search { struct Match; }
class CadInsertion;

class TKestrelMainForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 30;
    static constexpr int kColumns = 6;
    static constexpr int kRows = 5;
    static constexpr int kDesignedClientWidth = 274;
    static constexpr int kDesignedClientHeight = 316;
    static constexpr int kSlotSize = 45;      // a slot panel, designed size
    static constexpr int CMDMODE_IDLE = 0;
    static constexpr int CMDMODE_FORWARD = 101;
    static constexpr int CMDMODE_BACKWARD = 201;

    // Builds the window and runs FormCreate (settings, top folders, first scan).
    explicit TKestrelMainForm(QWidget* parent = nullptr);
    // Runs FormDestroy unless closing the window has run it already.
    ~TKestrelMainForm() override;

    // ---- controls ---------------------------------------------------------
    QWidget* Panel101 = nullptr;                 // top panel
    platform::DropDownComboBox* ComboBox1 = nullptr;  // registered top folders
    platform::DropDownComboBox* ComboBox2 = nullptr;  // folders of the tree holding drawings
    platform::DropDownComboBox* ComboBox3 = nullptr;  // drawings of the current folder
    QPushButton* Button2 = nullptr;              // "追加"
    QPushButton* Button3 = nullptr;              // "削除"
    QLabel* Label1 = nullptr;                    // page label
    platform::SpeedButton* SpeedButton3 = nullptr;  // "<<"
    platform::SpeedButton* SpeedButton4 = nullptr;  // ">>"

    QWidget* Panel102 = nullptr;                 // middle panel: the grid
    platform::ShapeBox* Shape1 = nullptr;        // grid background and busy indicator

    QWidget* Panel103 = nullptr;                 // bottom panel
    platform::StatusLine* Edit1 = nullptr;       // status line
    QPushButton* Button1 = nullptr;              // "中止"

    QTimer* Timer1 = nullptr;                    // paging auto-repeat, 100 ms

    // ---- popup menu ---------------------------------------------------------
    QMenu* PopupMenu1 = nullptr;
    QMenu* N10Menu = nullptr;                    // submenu of N10
    QAction* N10 = nullptr;                      // "プレビューイメージ=拡大"
    QAction* N11 = nullptr;
    QAction* N12 = nullptr;
    QAction* N13 = nullptr;
    QAction* ODAFileConverter1 = nullptr;
    QAction* ODAFileConverter2 = nullptr;        // check item
    QAction* N2 = nullptr;
    QAction* DWGDXF1 = nullptr;
    QAction* DWGDXFBMP1 = nullptr;
    QAction* DWGDXFBMP2 = nullptr;
    QAction* N1 = nullptr;
    QMenu* CAD1Menu = nullptr;
    QAction* CAD1 = nullptr;                     // hidden
    QAction* AntoCAD1 = nullptr;
    QAction* BricsCAD1 = nullptr;
    QAction* IJCAD1 = nullptr;
    QAction* N6 = nullptr;                       // hidden
    QAction* N9 = nullptr;
    QAction* N8 = nullptr;
    QAction* N7 = nullptr;
    QAction* LISP1 = nullptr;
    QAction* N3 = nullptr;
    QAction* CAD2 = nullptr;                     // hidden
    QAction* CAD3 = nullptr;                     // hidden
    QAction* CAD4 = nullptr;                     // hidden
    QAction* N4 = nullptr;
    QMenu* N14Menu = nullptr;
    QAction* N14 = nullptr;                      // "フォームサイズ"
    QAction* WidthWidth11 = nullptr;
    QAction* WidthWidth12 = nullptr;
    QAction* HeightHeight11 = nullptr;
    QAction* HeightHeight12 = nullptr;
    QAction* N5 = nullptr;                       // About box

    // ---- fields -------------------------------------------------------------
    std::array<platform::BevelPanel*, kSlotCount> PnlAry{};  // Panel1..Panel30
    std::array<platform::ImageBox*, kSlotCount> ImgAry{};    // Image1..Image30
    QStringList dxfNameSL;           // drawings of the current folder, sorted
    int g_CaptionWidth = 0;
    int g_DisplayScale = 100;
    int g_dxfTop = 0;
    bool g_ImgUpNG = false;
    bool g_ImgDnNG = false;
    QString g_dxfExt;                // ".dwg"
    QString g_dxfPath;               // current folder, with a trailing "/"
    bool g_cmb2Busy = false;
    bool g_ImgBusy = false;
    int g_pageCount = 0;
    bool g_RunFlag = false;
    int CMDMODE = CMDMODE_IDLE;
    QString odaFullName;
    bool g_ClipFlag = true;          // crop thumbnails to their content ("拡大")

    // ---- start and end ----------------------------------------------------
    void FormCreate();
    void FormDestroy();
    void FormActivate() {}

    // ---- window commands ----------------------------------------------------
    void N5Click();
    void WidthWidth11Click(QObject* sender);

    // ---- folders -----------------------------------------------------------
    void ComboBox1Change();
    void ComboBox2Change();
    void Button2Click();
    void Button3Click();
    void ComboBox1DropDown(platform::DropDownComboBox* combo);
    void WMApp();

    // The current folder as the combo boxes give it (with a trailing "/").
    QString currentFolderPath() const;
    // Where the folder dialog of Button2Click opens.
    QString folderDialogStart() const;

    // ---- grid and paging ----------------------------------------------------
    void makeDwgImages();
    void dwgImageUp(bool upFlag);
    void SpeedButton3MouseDown();
    void SpeedButton3MouseUp();
    void SpeedButton4MouseDown();
    void SpeedButton4MouseUp();
    void Timer1Timer();
    // The wheel over the grid; true when the turn was taken (marked handled).
    bool FormMouseWheel(const QPoint& globalPos, bool down);
    void ComboBox3Change();

    // ---- pictures (mainform_pictures.cpp) ----------------------------------
    // Shows the thumbnail of the drawing at path in image.
    void setDwgImage(const QString& path, platform::ImageBox* image);
    void N11Click();
    void N12Click();

    // ---- descriptions (mainform_descriptions.cpp) --------------------------
    void Image1MouseMove(platform::ImageBox* sender, Qt::KeyboardModifiers shift, int x, int y);
    void N8Click();

    // ---- DXF thumbnails (mainform_dxfimage.cpp) ----------------------------
    // Renders the DXF file white on black into resbmp (8 bits per pixel, at
    // resbmp's size); false, resbmp unchanged, when it cannot be loaded.
    bool makeDxfImage(const QString& dxfName, QImage& resbmp);

    // The top-folder list file in the program folder.
    static QString topDirsFilePath();

    // ---- DWG-to-DXF conversion (mainform_conversion.cpp) -------------------
    // The hand-over to the viewer: the viewer sets its dxfFullName to the
    // given DXF, sets g_CoSw to 0 (the drawing's own colours), shows itself
    // and runs FormShow, which loads the file.
    std::function<void(const QString& dxfFullName)> viewDxf;
    // Runs the converter exepath for the drawing DwgPath into the conversion
    // folder and waits for it; false (after the error box) when it could not
    // be started.
    bool DwgToDxf(const QString& exepath, const QString& DwgPath);
    void ODAFileConverter1Click();
    void ODAFileConverter2Click();
    void DWGDXF1Click();
    void DWGDXFBMP1Click();
    void DWGDXFBMP2Click();
    void Button1Click();
    // True while a conversion command runs; the conversion items are then disabled.
    bool conversionRunning() const { return m_conversionRunning; }

    // ---- inserting into a CAD (mainform_cad.cpp) ---------------------------
    // The insertion, the add-on loading, the target CAD and the insertion
    // settings (with lspName, kept in the settings file).
    CadInsertion* cadInsertion = nullptr;
    // The drawing chosen in ComboBox3 as a full path; empty when none is
    // chosen or its file is gone.
    QString currentDrawingPath() const;

    // ---- library search (mainform_search.cpp) ------------------------------
    QAction* N15 = nullptr;                      // "■ 検索 ..." (also Ctrl+F)
    QAction* N16 = nullptr;                      // separator after it
    QLineEdit* EditSearch = nullptr;             // the query, over ComboBox3 while searching
    void SearchOpen();
    void SearchQueryChanged(const QString& text);
    // Escape or an empty query: back to the folder shown before.
    void SearchClose();
    // True while the grid shows the matches of a search.
    bool isSearchShown() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildPopupMenu();
    void layOutGrid();
    void setClientSize(QSize size);
    void connectHandlers();
    void connectCadHandlers();
    void watchWheelOf(QWidget* widget);
    void setTopmost(bool on);
    void clearSlots();
    void startAutoRepeat(int mode);
    void stopAutoRepeat();
    void releaseAutoRepeat();
    void fillSlots();
    void updatePageState();
    void readSettings();
    bool writeSettings();
    void loadTopDirs();
    bool saveTopDirs();
    void reportUnwritable(const QString& path);
    void selectStartFolders(const QString& topDir, const QString& subDir);
    bool scanStale(unsigned generation) const;

    // DWG-to-DXF conversion (mainform_conversion.cpp).
    void connectConversionHandlers();
    void setConversionRunning(bool running);
    app::ConverterOutcome convertDrawing(const QString& exepath, const QString& DwgPath,
                                         bool cancellable);
    enum class ThumbnailStep { Next, StopLoop };
    ThumbnailStep makeThumbnail(const QString& exepath, const QString& DwgPath, QImage& bitmap,
                                bool cancellable);
    bool convertTreeDrawings(const QString& exepath, const QStringList& drawings);
    bool m_conversionRunning = false;

    struct SearchState;
    void buildSearch();
    QStringList searchTops() const;
    void showSearchResults(const QString& query, const QList<search::Match>& matches);
    void searchEnd();
    void searchLeave();
    bool searchFolderChange();
    bool showSearchHint(int index);
    bool searchKeyFilter(QObject* watched, QEvent* event);
    std::shared_ptr<SearchState> m_searchState;

    bool m_destroyed = false;
    bool m_cmb2Pending = false;          // a folder change came during a rebuild
    bool m_repeatTicked = false;         // the paging timer ticked since the button went down
    QString m_startTopDir, m_startSubDir;
    unsigned m_scanGeneration = 0;       // a newer folder change stops an older scan
    platform::TextEncoding m_topDirsEncoding = platform::TextEncoding::Ansi;
    QString m_topDirsLineBreak = QStringLiteral("\n");
    platform::DropDownComboBox* m_droppedCombo = nullptr;
    // Reports of the DXF reader, shown as message boxes of this window.
    platform::DialogReportSink m_dxfReports{this};
};

// The one main window of the program (null before it is made and after it is gone).
extern TKestrelMainForm* KestrelMainForm;
