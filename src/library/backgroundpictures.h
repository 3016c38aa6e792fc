#pragma once
// Pictures made in the background for drawings that show none (no preview,
// no picture beside them, nothing in the thumbnail cache): a DXF is rendered
// by our own renderer, a DWG is converted into a private temporary folder
// (the serving converter when the converter is the bundled one, else the
// registered converter once per drawing) and rendered from there. The
// pictures go into the desktop's thumbnail cache; nothing is written beside
// the drawings. Drawings that cannot be pictured get a failure entry there.
//
// request() gives the drawings in the order wanted (the page first); a new
// request replaces the old list, and the picture being made is finished
// (it is kept in the cache). Rendering runs on workers; the GUI thread only
// starts jobs and takes their results.
#include "library/converterfront.h"
#include "library/job.h"
#include "library/thumbnailcache.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>
#include <array>
#include <memory>
#include <utility>

namespace library {

class BackgroundPictures : public QObject {
    Q_OBJECT
public:
    explicit BackgroundPictures(QObject* parent = nullptr);
    // Drops the work, ends the converters and waits for the workers.
    ~BackgroundPictures() override;

    bool enabled() const { return m_enabled; }
    // Off drops the list (a picture being made is still finished).
    void setEnabled(bool on);

    // The converters: registered, when not empty, is called once per drawing;
    // else bundled is kept running (the one beside the executable when empty).
    void setRegisteredConverter(const QString& program) { m_converter.setRegistered(program); }
    void setBundledConverter(const QString& program) { m_converter.setBundled(program); }
    // The user's cache, as the environment names it now.
    static ThumbnailCache cache() { return ThumbnailCache(); }

    // The drawings to picture, in this order; those that show a picture
    // already are left out (checked on a worker). The same drawings in
    // another order (another page of the same folder) are not checked again.
    void request(const QStringList& drawings);
    // Drops the list.
    void clear();

    // Pictures of the current list still to be made (known once the list is
    // checked); 0 when idle.
    int remaining() const { return int(m_wanted.size()); }
    // True while the list is checked or pictures are made.
    bool busy() const;

    // Whether a drawing shows no picture of its own or in cache and has no
    // failure entry, so that one should be made; false for a file that is
    // neither a DXF nor a DWG by its first bytes. Any thread.
    static bool needsPicture(const QString& drawing, const ThumbnailCache& cache);
    // Renders the DXF file as a whole-drawing picture, white on black, its
    // longest side side pixels. Null when it cannot be read. Any thread.
    static QImage renderDxf(const QString& dxf, int side);
    // True for a path ending in ".dxf" (any letter case).
    static bool isDxf(const QString& drawing);

signals:
    // The picture of drawing is in the cache now.
    void pictureReady(const QString& drawing);
    // drawing cannot be pictured, and why.
    void pictureFailed(const QString& drawing, const QString& reason);
    // The number of pictures of the current list still to be made.
    void remainingChanged(int remaining);

private:
    struct Rendered {
        QString drawing;
        bool rendered = false;  // the DXF could be read and drawn
        bool stored = false;    // and the picture went into the cache
    };
    using RenderJob = Job<Rendered>;
    // The drawings found to need a picture, handed on in chunks; the last
    // chunk is the result.
    using CheckJob = Job<QStringList, QStringList>;

    void pump();
    void addFound(const QStringList& found);
    void startConversion(const QString& drawing);
    void onConverted(const ConverterResult& result);
    bool startRender(const QString& drawing, const QString& dxf, const QString& temporary);
    void onRendered(const Rendered& rendered);
    void done(const QString& drawing, bool pictured, const QString& reason);
    void setWanted(const QSet<QString>& wanted);
    QString temporaryFolder();

    bool m_enabled = true;
    QStringList m_queue;           // checked, in order
    QSet<QString> m_wanted;        // of the current list, not yet done
    QSet<QString> m_listed;        // the drawings of the current list
    QSet<QString> m_inFlight;      // being converted or rendered
    QString m_converting;          // the drawing in the converter
    QString m_convertingTo;        // and the DXF it is converted into
    std::pair<QString, QString> m_converted;  // a drawing converted and its DXF, to render
    int m_temporaries = 0;
    std::unique_ptr<QTemporaryDir> m_temporary;
    // The pool comes first: it outlives the jobs that run on it and waits
    // for their work when it goes.
    QThreadPool m_pool;
    Converter m_converter;
    CheckJob m_check;
    std::array<std::unique_ptr<RenderJob>, 2> m_renders;
};

} // namespace library
