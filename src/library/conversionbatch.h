#pragma once
// Thumbnail bitmaps for the drawings that show no picture, as a window-free
// job: the drawings of a folder or of a whole tree are listed on a worker,
// the user is asked whether to go on, and each drawing is converted to DXF
// (Converter) and drawn into "<drawing>.bmp" beside it on a worker. Cancel
// lets the drawing under way complete and stops before the next one. The
// drawings that failed, with why, are written to conversion-failures.txt in
// the conversion folder, and the user is offered to open that list.
//
// The user is asked and told through a UserPrompt; the window shows the
// status texts and the working state this job reports.
#include "library/job.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace library {

class Converter;
struct ConverterResult;

// Texts of the batch beyond the converter's own.
inline const QString kConversionTitle = QStringLiteral("DWG->DXF->BMP 変換");
inline const QString kConversionCancelled = QStringLiteral("中止しました！");

// Whether the grid shows a picture for the drawing: its preview, or a .bmp
// or .png beside it.
bool drawingShowsPicture(const QString& dwgPath);

class ConversionBatch : public QObject {
    Q_OBJECT
public:
    // What the batch covers: the drawings of the current folder, or every
    // drawing under the top folder. The bitmaps differ in height.
    enum class Scope { Folder, Tree };

    // converter converts (its programs and time limit set by the caller);
    // prompt asks and tells the user. Both outlive the batch.
    ConversionBatch(Converter& converter, UserPrompt& prompt, QObject* parent = nullptr);
    ~ConversionBatch() override;

    // Where the converter writes its DXF and the failure list goes (the
    // program's conversion folder unless set).
    void setConversionFolder(const QString& folder) { m_folder = folder; }
    QString conversionFolder() const;
    QString failureListPath() const;
    // Whether the converter is to be shown, asked before each drawing.
    void setShowConverter(std::function<bool()> shown) { m_shown = std::move(shown); }

    // Starts the batch for the drawings given (Folder) or those under top
    // (Tree). False, and nothing starts, when there is no converter to use
    // or nothing to look at (no drawings, no top folder) or a batch runs.
    bool start(Scope scope, const QStringList& drawings, const QString& top = QString());
    bool isRunning() const { return m_state != State::Idle; }
    // Cancel: the drawing under way completes, then the batch ends.
    void cancel();
    // Ends everything at once without a signal (the program closes).
    void abandon();

signals:
    // A text for the status line.
    void status(const QString& text);
    // Work the user waits for is under way (the hourglass), or not.
    void working(bool on);
    // The drawings are done (or the batch stopped); the failure list and its
    // question follow.
    void drawingsDone(bool cancelled);
    // The batch has ended, its last question answered.
    void finished();

private:
    enum class State { Idle, Listing, Asking, Converting, Drawing };
    struct Drawn {
        bool drawn = false;       // the bitmap was drawn and saved
        bool unwritable = false;  // it was drawn but could not be saved
        QString bitmap;
        QString reason;           // why it was not drawn
    };

    void onListed(const QStringList& drawings);
    void onAnswer(bool yes);
    void nextDrawing();
    void onConverted(const ConverterResult& result);
    void onDrawn(const Drawn& drawn);
    void fail(const QString& drawing, const QString& reason);
    void stopWith(const QString& title, const QString& text);
    void end();
    void reportFailures();

    Converter& m_converter;
    UserPrompt& m_prompt;
    QString m_folder;
    std::function<bool()> m_shown;
    Job<QStringList> m_listing;
    Job<Drawn> m_drawing;
    Stamp m_run;           // a question answered for an earlier run is void
    quint64 m_conversion = 0;  // the converter's stamp of the drawing under way

    State m_state = State::Idle;
    Scope m_scope = Scope::Folder;
    QStringList m_drawings;
    int m_index = 0;
    bool m_cancelRequested = false;
    QStringList m_failures;
};

} // namespace library
