#pragma once
// The conversion commands of the main window: view a drawing converted to
// DXF, and write thumbnail bitmaps for the drawings of the current folder or
// of the whole tree that show no picture (library::ConversionBatch). This is
// the window's side of them: it asks and tells the user with the window's
// message boxes, shows the status texts, the hourglass and the Cancel
// button, and disables the command items while a command runs. The
// converting itself is the library's (library::Converter), so the window
// stays usable while a command runs.
//
// The window hands over what the commands need (ConversionSeam) and wires
// its menu items and Cancel button to the slots below.
#include "library/conversionbatch.h"
#include "library/converterfront.h"
#include "app/windowprompt.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QAction;
class QLineEdit;
class QWidget;

namespace app {

struct ConversionSeam {
    QWidget* window = nullptr;                       // owner of the message boxes
    std::function<QStringList()> folderDrawings;     // the current folder's drawings, full paths
    std::function<QString()> selectedDrawing;        // the drawing to view, full path
    std::function<QString()> topFolder;              // the top folder ("" when none)
    std::function<QString()> registeredConverter;    // the registered converter ("" when none)
    std::function<bool()> showConverter;             // "変換中 ODAFileConverter を表示" checked
    QLineEdit* statusLine = nullptr;
    QAbstractButton* cancelButton = nullptr;         // shown while a batch runs
    QList<QAction*> commandItems;                    // disabled while a command runs
    std::function<void()> rebuildPage;               // the folder's thumbnails anew
    std::function<void(const QString& dxf)> viewDxf; // hands a DXF to the viewer
};

// Texts of the commands beyond the converter's own.
using library::kConversionTitle;
inline const QString kCancelled = library::kConversionCancelled;
inline const QString kNotConverted = QStringLiteral("DXF に変換できませんでした．");

using library::drawingShowsPicture;

class ConversionCommands : public QObject {
    Q_OBJECT
public:
    explicit ConversionCommands(ConversionSeam seam, QObject* parent = nullptr);
    // Ends a converter still running, with every process it started.
    ~ConversionCommands() override;

    bool isRunning() const { return m_viewing || m_batch.isRunning(); }
    // How long one drawing's converter may run before it is ended.
    void setTimeLimit(int ms) { m_converter.setTimeLimit(ms); }
    int timeLimit() const { return m_converter.timeLimit(); }
    // The bundled converter (the one beside the executable when empty).
    void setBundledConverter(const QString& program) { m_converter.setBundled(program); }
    // How many converter servers the commands started.
    int serversStarted() const { return m_converter.serversStarted(); }
    // The list of the drawings of the last batch that failed, and why: one
    // line each, the drawing's path, a tab and the reason.
    static QString failureListPath();

public slots:
    void viewSelected();  // "■ DWG->DXF 変換 -> 表示 ..."
    void convertFolder(); // "■ すべて DWG->DXF 変換 -> BMP 作成"
    void convertTree();   // "■ トップフォルダ以下のすべて DWG->DXF 変換 -> BMP 作成"
    void cancel();        // Cancel: the current drawing completes, the batch stops
    void abandon();       // the program closes: the converter is ended, nothing more runs

signals:
    // A command has ended (its last box answered).
    void finished();

private:
    void startBatch(library::ConversionBatch::Scope scope);
    void onBatchDrawingsDone(bool cancelled);
    void onViewConverted(const library::ConverterResult& result);
    void setItemsEnabled(bool on);
    void setHourglass(bool on);
    void setStatus(const QString& text);
    void useRegisteredConverter();

    ConversionSeam m_seam;
    WindowPrompt m_prompt;
    library::Converter m_converter;
    library::ConversionBatch m_batch;
    bool m_viewing = false;
    quint64 m_viewStamp = 0;   // the converter's stamp of the drawing viewed
    QString m_drawing;         // the drawing viewed
    bool m_hourglass = false;
};

} // namespace app
