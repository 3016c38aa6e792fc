#pragma once
// The conversion commands of the main window as jobs: view a drawing
// converted to DXF, and write thumbnail bitmaps for the drawings of the
// current folder or of the whole tree that show no picture. The converter
// runs as a ConverterJob and each DXF is drawn into its bitmap on a worker,
// so the window stays usable while a command runs; the Cancel button lets
// the current drawing complete and stops before the next one.
//
// With the bundled converter the drawings go to one converter kept running
// (library::ConvertService); a registered converter is started once per
// drawing.
//
// The window hands over what the commands need (ConversionSeam) and wires
// its menu items and Cancel button to the slots below.
#include "library/converterjob.h"
#include "library/convertservice.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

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
inline const QString kConversionTitle = QStringLiteral("DWG->DXF->BMP 変換");
inline const QString kCancelled = QStringLiteral("中止しました！");
inline const QString kNotConverted = QStringLiteral("DXF に変換できませんでした．");

class ConversionCommands : public QObject {
    Q_OBJECT
public:
    explicit ConversionCommands(ConversionSeam seam, QObject* parent = nullptr);
    // Ends a converter still running, with every process it started.
    ~ConversionCommands() override;

    bool isRunning() const { return m_mode != Mode::Idle; }
    // How long one drawing's converter may run before it is ended.
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }
    int timeLimit() const { return m_timeLimitMs; }
    // The bundled converter (the one beside the executable when empty).
    void setBundledConverter(const QString& program) { m_bundled = program; }
    // How many converter servers the commands started.
    int serversStarted() const { return m_service ? m_service->serversStarted() : 0; }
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
    enum class Mode { Idle, View, Listing, Batch };
    enum class Scope { Folder, Tree };
    struct Rendered;

    void setRunning(Mode mode);
    void setHourglass(bool on);
    void setStatus(const QString& text);
    void onConverted(const library::ConverterResult& result);
    void onViewConverted(const library::ConverterResult& result);
    void startBatch(Scope scope, const QString& converter, std::function<QStringList()> list);
    void onListed(const QStringList& drawings);
    void nextDrawing();
    void onBatchConverted(const library::ConverterResult& result);
    void onRendered(const Rendered& rendered);
    void fail(const QString& drawing, const QString& reason);
    void endBatch();
    void reportFailures();
    library::ConverterRequest request(const QString& drawing) const;
    // The converter to use: the registered one, else the bundled one.
    QString converterToUse() const;
    // Starts converting drawing into the conversion folder: through the
    // serving converter when it is the bundled one, else a job of its own.
    void startConversion(const QString& drawing);
    void onServed(quint64 id, const library::ConvertAnswer& answer);

    ConversionSeam m_seam;
    library::ConverterJob* m_job = nullptr;
    library::ConvertService* m_service = nullptr;
    QString m_bundled;
    bool m_serving = false;     // the command under way uses m_service
    quint64 m_served = 0;       // its request
    Mode m_mode = Mode::Idle;
    int m_timeLimitMs = library::kConversionTimeLimitMs;
    unsigned m_generation = 0; // a worker's result for an older command is void
    bool m_hourglass = false;
    std::shared_ptr<std::atomic_bool> m_stopListing;

    // The command under way.
    QString m_converter;
    QString m_drawing;
    Scope m_scope = Scope::Folder;
    QStringList m_drawings;
    int m_index = 0;
    bool m_cancelRequested = false;
    QStringList m_failures;
};

// Whether the grid shows a picture for the drawing: its preview, or a .bmp
// or .png beside it.
bool drawingShowsPicture(const QString& dwgPath);

} // namespace app
