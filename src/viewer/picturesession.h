#pragma once
// What the viewer makes of the drawing it shows on threads of their own, so
// that the window takes events meanwhile: the drawing's draw index, and the
// pictures of views of a large drawing. The session lives on the GUI thread
// and hands each result over by its signals. Every request carries a stamp:
// a newer request or a stop makes what an older one sends void, and tells
// its thread to stop (within a few thousand records). Nothing here waits for
// work that was not told to stop. No window is involved.
//
// The threads read the store they were given until they are stopped: the
// owner of the store stops them (stopIndex, dropPictures) before it changes
// the records or replaces the store. Drawing meanwhile may raise arc ends
// (the index reads no angles) and set the store's own index (which neither
// reads: a picture's pass takes the index it is made with).
#include "dxf/drawindex.h"
#include "dxf/recordpass.h"
#include "dxf/store.h"
#include "platform/canvas.h"
#include "platform/stamp.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace viewer {

// A black picture in an aqua frame, on a canvas of width x height.
void ClearFramed(platform::Canvas& canvas, int width, int height);

class PictureSession : public QObject {
    Q_OBJECT
public:
    explicit PictureSession(QObject* parent = nullptr);
    // Stops everything under way and waits for it (each ends soon).
    ~PictureSession() override;

    // Starts making the draw index of store; an index under way stops.
    void buildIndex(const dxf::DxfStore& store);
    // The index under way stops; it ends before this returns.
    void stopIndex();
    // An index is being made: asked for and neither handed over nor stopped.
    bool buildingIndex() const { return m_index.building; }

    // Starts drawing the pass on a black picture of size (framed or not);
    // the pictures under way stop and what they would send is void.
    // Returns the picture's stamp.
    quint64 drawPicture(std::shared_ptr<const dxf::RecordPass> pass, QSize size, bool framed);
    // Every picture under way stops and ends before this returns; what they
    // would send is void.
    void dropPictures();

signals:
    // The index asked for last, made; receivers may take it.
    void indexMade(dxf::DrawIndex& index);
    // The picture asked for last (stamp), drawn; a null picture when there
    // was no memory for it.
    void pictureDrawn(quint64 stamp, const QImage& picture);

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> stop;
        std::shared_ptr<std::atomic<bool>> done; // only its last message left to send
    };
    static Worker startWorker();
    static void stopAndJoin(std::vector<Worker>& workers);
    static void reap(std::vector<Worker>& workers);
    void takeIndex(quint64 stamp, const std::shared_ptr<dxf::DrawIndex>& index);
    void takePicture(quint64 stamp, const QImage& picture);

    struct {
        std::vector<Worker> workers;
        platform::Stamp stamp;
        bool building = false;
    } m_index;
    struct {
        std::vector<Worker> workers;
        platform::Stamp stamp;
    } m_pictures;
};

} // namespace viewer
