#pragma once
// The drawing the viewer reads, read and prepared on a thread of its own so
// that the window takes events meanwhile. The session lives on the GUI
// thread and tells it, by its signals, how far the read is, the layer table
// once it is read, and at the end what was read: the prepared store, the
// outcome and the reader's reports. Each open carries a stamp: a newer open
// or a stop makes what an older read sends void, and tells that read to
// stop (within a few thousand pairs, or at the end of a step of the
// preparation). No window is involved.
#include "dxf/loaddrawing.h"
#include "dxf/store.h"
#include "platform/reportsink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace viewer {

// What a read hands over.
struct ReadDrawing {
    QString path;
    dxf::LoadOutcome outcome = dxf::LoadOutcome::NotRead;
    dxf::DxfStore store; // prepared when the outcome says so
    std::vector<platform::Report> reports; // the reader's, in the order made
    QElapsedTimer timer; // started when the read began (right after the signature test)
};

class DrawingSession : public QObject {
    Q_OBJECT
public:
    explicit DrawingSession(QObject* parent = nullptr);
    // Stops every read. A read still reading is waited for (told to stop,
    // it ends within a few thousand pairs); one preparing its drawing is
    // left to end on its own, sending nothing.
    ~DrawingSession() override;

    // Starts reading the DXF at path; a read under way stops, and what it
    // would send is void. before (the drawing shown so far, given back) is
    // emptied on the read's thread before it reads.
    void open(const QString& path, dxf::DxfStore&& before = dxf::DxfStore());
    // The read under way stops; what it would send is void.
    void stop();
    // Whether a read of this session still runs (also one told to stop).
    bool reading() const;

signals:
    // How far the current read is, in percent.
    void progressed(int percent);
    // The layer table of the current drawing once it is read, before it is
    // prepared (a store that holds the table alone).
    void layersRead(const dxf::DxfStore& layers);
    // What the current read made; receivers may take its store (a direct
    // connection is given the one copy).
    void handedOver(viewer::ReadDrawing& drawing);
    // A read's thread has ended: after its handover with its outcome, or,
    // when it was stopped or made void, with LoadOutcome::Stopped.
    void finished(dxf::LoadOutcome outcome);

private:
    struct Link;
    // What a read's thread and the session share.
    struct ReadState {
        std::atomic<bool> stop{false};
        std::atomic<bool> preparing{false}; // read, and being prepared
        std::atomic<bool> ended{false};     // only its last message left to send
    };
    struct Read {
        std::thread thread;
        std::shared_ptr<ReadState> state;
    };

    static void readOnThread(const std::shared_ptr<Link>& link, quint64 stamp, const QString& path,
                             const std::shared_ptr<ReadState>& state);
    void takeProgress(quint64 stamp, int percent);
    void takeLayers(quint64 stamp, const dxf::DxfStore& layers);
    void takeDrawing(quint64 stamp, ReadDrawing* drawing);
    void stopReads();
    void reapReads();

    std::shared_ptr<Link> m_link;
    std::vector<Read> m_reads;
    quint64 m_stamp = 0; // of the read whose signals count; 0: none
    quint64 m_lastStamp = 0;
};

} // namespace viewer
