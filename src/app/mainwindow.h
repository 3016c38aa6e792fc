#pragma once
// The main window: three drop-down lists (top folder, folder of the tree,
// drawing), a grid of 30 thumbnails that pages through the folder's drawings,
// a status line and a popup menu with every command. It is a view of a
// library::LibraryBrowser, which owns the folders, the drawings, the page and
// the search, and makes the pictures on workers.
//
// The window's code is split by concern:
//   mainwindow.cpp             construction, layout, popup menu, About box, sizes
//   mainwindow_settings.cpp    settings file and top-folder list, saved on close
//   mainwindow_folders.cpp     the three lists and the folder commands
//   mainwindow_grid.cpp        the grid, its pictures and paging
//   mainwindow_slots.cpp       the slot pointed at: descriptions, description file
//   mainwindow_conversion.cpp    DWG-to-DXF conversion: view, folder and tree commands
//   mainwindow_cad.cpp           inserting into a CAD, LISP loading, insertion settings
//   searchcontroller.cpp       library search shown in the grid
#include "library/gridkeys.h"
#include "library/kestrelsettings.h"
#include "library/librarybrowser.h"
#include "platform/controls.h"
#include "platform/imagebox.h"
#include "platform/textfile.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

class SearchController;
namespace app { class ConversionCommands; }
class CadInsertion;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlotCount = library::LibraryBrowser::kSlotCount;
    static constexpr int kColumns = library::kGridColumns;
    static constexpr int kRows = library::kGridRows;
    static constexpr int kDesignedClientWidth = 274;
    static constexpr int kDesignedClientHeight = 316;
    static constexpr int kSlotSize = 45;      // a slot panel, designed (and least) size
    static constexpr int kWheelNotch = 120;   // one notch of a wheel: one page

    // Builds the window, reads the settings and the top folders, and starts
    // reading the first tree.
    explicit MainWindow(QWidget* parent = nullptr);
    // Saves the settings and the top folders unless closing the window has.
    ~MainWindow() override;

    // The model the window shows.
    library::LibraryBrowser& browser() { return m_browser; }
    const library::LibraryBrowser& browser() const { return m_browser; }

    // The slot the arrow keys move (0..29), shown by a frame; -1 when none.
    int keySlot() const { return m_keySlot; }

    // ---- hand-overs to the rest of the program --------------------------------
    // The converter registered by the user ("" when none); kept in the settings.
    QString registeredConverter() const { return m_registeredConverter; }
    void setRegisteredConverter(const QString& path) { m_registeredConverter = path; }
    // The viewer: opens the given DXF file with the drawing's own colours.
    void setViewDxf(std::function<void(const QString& dxfFullName)> viewDxf) { m_viewDxf = std::move(viewDxf); }
    // The view, folder and tree conversion commands and their Cancel.
    app::ConversionCommands* conversions() const { return m_conversions; }
    // The insertion into a CAD, the add-on loading, the target CAD and the
    // insertion settings (with lspName, kept in the settings file).
    CadInsertion* cadInsertion() const { return m_cadInsertion; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Repeat { Idle, Forward, Back };

    // ---- controls (each by its object name, the field's name) --------------
    QWidget* topPanel = nullptr;
    platform::DropDownComboBox* topFolderList = nullptr;  // registered top folders
    platform::DropDownComboBox* folderList = nullptr;     // folders of the tree holding drawings
    platform::DropDownComboBox* drawingList = nullptr;    // drawings of the current folder
    QPushButton* addTopFolderButton = nullptr;            // "追加"
    QPushButton* removeTopFolderButton = nullptr;         // "削除"
    QLabel* pageLabel = nullptr;                          // "page / pages"
    platform::SpeedButton* pageBack = nullptr;            // "<<"
    platform::SpeedButton* pageForward = nullptr;         // ">>"

    QWidget* gridPanel = nullptr;
    platform::ShapeBox* gridBackground = nullptr;         // behind the slots; yellow while a page switches

    QWidget* bottomPanel = nullptr;
    platform::StatusLine* statusLine = nullptr;
    QPushButton* cancelButton = nullptr;                  // "中止"

    QTimer* pageRepeatTimer = nullptr;                    // paging while a button is held, 100 ms
    QTimer* slotResizeTimer = nullptr;                    // pictures made again once a resize rests
    QWidget* slotFrame = nullptr;                         // the frame around the keyboard's slot

    std::array<platform::BevelPanel*, kSlotCount> slotPanels{};   // "slotPanel1" ... "slotPanel30"
    std::array<platform::ImageBox*, kSlotCount> slotImages{};     // "slotImage1" ... "slotImage30"

    // ---- popup menu -----------------------------------------------------------
    QMenu* popupMenu = nullptr;
    QAction* searchItem = nullptr;               // "■ 検索 ..." (also Ctrl+F)
    QMenu* previewModeMenu = nullptr;
    QAction* previewModeItem = nullptr;          // "プレビューイメージ=拡大"
    QAction* previewFitItem = nullptr;           // "拡大"
    QAction* previewAsIsItem = nullptr;          // "そのまま"
    QAction* showDxfItem = nullptr;              // check item "DXF ファイルも表示"
    QAction* backgroundPicturesItem = nullptr;   // check item: pictures made in the background
    QAction* registerConverterItem = nullptr;
    QAction* showConverterItem = nullptr;        // check item
    QAction* viewDrawingItem = nullptr;          // "■ DWG->DXF 変換 -> 表示 ..."
    QAction* folderBitmapsItem = nullptr;
    QAction* treeBitmapsItem = nullptr;
    QMenu* targetCadMenu = nullptr;
    QAction* targetCadItem = nullptr;            // hidden
    QAction* autoCadItem = nullptr;
    QAction* bricsCadItem = nullptr;
    QAction* ijCadItem = nullptr;
    QAction* insertionSettingsItem = nullptr;    // hidden
    QAction* editDescriptionsItem = nullptr;
    QAction* loadLispItem = nullptr;
    QAction* insertCommandItem = nullptr;        // hidden
    QAction* insertExplodedItem = nullptr;       // hidden
    QAction* insertCutRepeatItem = nullptr;      // hidden
    QMenu* windowSizeMenu = nullptr;
    QAction* windowSizeItem = nullptr;           // "フォームサイズ"
    QAction* widthPlusItem = nullptr;
    QAction* widthMinusItem = nullptr;
    QAction* heightPlusItem = nullptr;
    QAction* heightMinusItem = nullptr;
    QAction* aboutItem = nullptr;

    // ---- handlers ------------------------------------------------------------
    void onTopFolderChosen(int index);
    void onFolderChosen(int index);
    void onDrawingChosen(int index);
    void onAddTopFolder();
    void onRemoveTopFolder();
    void onListDropDown(platform::DropDownComboBox* combo);
    void onSlotHovered(int slot);
    void onSlotDoubleClicked(int slot);
    // A thumbnail dragged out of the grid: its drawing goes as a file.
    void onSlotDragged(int slot);
    void onPreviewModeChosen(bool clip);
    void onEditDescriptions();
    void onAbout();
    // The four window-size items: the client size changes by delta.
    void resizeClientBy(QSize delta);
    // The wheel over the grid, by its steps (120 a notch; finer steps add up
    // to a page); true when the turn was taken (marked handled).
    bool onGridWheel(const QPoint& globalPos, int delta);
    // Keys on the grid: paging, the slot of the arrow keys, Enter inserting it.
    bool onGridKey(int key);
    // Reads the folders of the top folder again, keeping the folder and the
    // drawing shown where they are still there.
    void onReadFoldersAgain();
    void onRegisterConverter();
    // Saves the settings and the top folders (once); closing the window runs it.
    void saveState();
    // The current drawing as a full path while its file is there; else empty.
    QString insertableDrawingPath() const;
    // Where the folder dialog of the add button opens.
    QString folderDialogStart() const;

    void buildControls();
    void buildPopupMenu();
    void layOutGrid();
    void setClientSize(QSize size);
    void connectHandlers();
    void connectBrowser();
    void connectCadHandlers();
    void connectGridDrag();
    void watchEventsOf(QWidget* widget);
    void setTopmost(bool on);
    void shiftOpenedList();
    int slotAt(const QPoint& globalPos) const;

    // The view of the model.
    void showTopFolders();
    void showFolders();
    void showDrawings();
    void showPage();
    void showCurrentDrawing(int index);
    void showSlotPicture(int slot, const QImage& picture);
    // The count of pictures still made in the background, shown while the
    // status line shows nothing else.
    void showBackgroundStatus(const QString& text);
    void flattenSlot(int slot);
    // The status line for the drawing at index (LibraryBrowser::drawingStatus).
    void showDescription(int index);
    void setKeySlot(int slot);
    void fitSlotPictures();

    // Paging by the buttons, held or clicked.
    void startRepeat(Repeat direction);
    void stopRepeat();
    void releaseRepeat();
    void onRepeatTick();

    void readSettings();
    bool writeSettings();
    void loadTopDirs();
    bool saveTopDirs();
    void reportUnwritable(const QString& path);

    // DWG-to-DXF conversion (mainwindow_conversion.cpp).
    void connectConversionHandlers();
    app::ConversionCommands* m_conversions = nullptr;

    library::LibraryBrowser m_browser;
    SearchController* m_search = nullptr;
    CadInsertion* m_cadInsertion = nullptr;
    QString m_registeredConverter;
    std::function<void(const QString& dxfFullName)> m_viewDxf;
    int m_displayScale = 100;
    Repeat m_repeat = Repeat::Idle;
    bool m_repeatTicked = false;         // the paging timer ticked since the button went down
    int m_wheelSteps = 0;                // wheel steps not yet making a page
    int m_keySlot = -1;
    QString m_backgroundStatus;          // the count last shown on the status line
    bool m_destroyed = false;            // closed: the settings are saved
    QString m_startTopDir, m_startSubDir;
    TopDirsFile m_topDirsFile;
    platform::DropDownComboBox* m_droppedCombo = nullptr;
};
