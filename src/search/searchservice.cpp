/*
 * Runs index refreshes and searches on one low-priority thread, so that callers only queue work. A
 * search leaves its query in a single slot under a mutex and queues a call that empties it; a
 * running refresh empties the same slot between batches. Answers go back as queued calls on the
 * service, so its signals are emitted in the service's own thread.
 */
#include "search/searchservice.h"

#include <QMutexLocker>

namespace search {

// Lives in the service's thread; owns the connection.
class SearchWorker : public QObject {
public:
    SearchWorker(SearchService* service, IndexOptions options, QString path)
        : m_service(service), m_index(std::move(options)), m_path(std::move(path))
    {
    }

    void refresh(const QStringList& tops)
    {
        m_tops = tops;
        // Without an index the empty stats are still sent, since m_refreshing is cleared only by
        // finished.
        if (!ensureOpen())
            return finished(RefreshStats{});
        const RefreshStats stats = m_index.refresh(tops, true, [this](const RefreshStats&) {
            answerPending();
            return !m_service->m_stopping;
        });
        finished(stats);
    }

    void answerPending()
    {
        SearchService::Pending pending;
        // Searches 1, 2 and 3 asked while the worker is busy queue three calls but leave one
        // query: the first call answers serial 3, the others find nothing.
        if (!m_service->takePending(pending))
            return;
        QList<Match> matches;
        if (ensureOpen())
            for (Match& m : m_index.find(pending.query, pending.tops, pending.limit))
                matches.append(std::move(m));
        if (m_index.needsRebuild() && !m_rebuilding && !m_tops.isEmpty()) {
            // The file was found damaged while answering: build it again now.
            m_rebuilding = true;
            // Queued because this may be running inside m_index.refresh, which a direct call would
            // enter again. The flag stays set until the rebuild returns, so searches answered
            // meanwhile queue no second one.
            QMetaObject::invokeMethod(this, [this] { refresh(m_tops); m_rebuilding = false; },
                                      Qt::QueuedConnection);
        }
        SearchService* service = m_service;
        QMetaObject::invokeMethod(
            service,
            [service, pending, matches] {
                emit service->resultsReady(pending.serial, pending.query, matches);
            },
            Qt::QueuedConnection);
    }

private:
    bool ensureOpen() { return m_index.isOpen() || m_index.open(m_path); }

    void finished(const RefreshStats& stats)
    {
        SearchService* service = m_service;
        QMetaObject::invokeMethod(
            service,
            [service, stats] {
                service->m_refreshing = false;
                emit service->refreshFinished(stats);
            },
            Qt::QueuedConnection);
    }

    SearchService* m_service;
    LibraryIndex m_index;
    QString m_path;
    QStringList m_tops;        // of the last refresh
    bool m_rebuilding = false;
};

SearchService::SearchService(IndexOptions options, QString indexPath, QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<search::RefreshStats>();
    m_thread.setObjectName(QStringLiteral("library index"));
    // No parent is given, as Qt cannot move an object with a parent to another thread; the
    // destructor deletes it instead.
    m_worker = new SearchWorker(this, std::move(options), std::move(indexPath));
    m_worker->moveToThread(&m_thread);
    m_thread.start(QThread::LowPriority);
}

SearchService::~SearchService()
{
    // The flag comes first: quit takes effect only once the running call returns, and a refresh
    // looks at the flag after each batch.
    m_stopping = true;
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void SearchService::refresh(const QStringList& tops)
{
    m_refreshing = true;
    SearchWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, tops] { worker->refresh(tops); }, Qt::QueuedConnection);
}

quint64 SearchService::search(const QString& query, const QStringList& tops, int limit)
{
    quint64 serial;
    {
        QMutexLocker lock(&m_mutex);
        serial = ++m_serial;
        m_pending = Pending{serial, query, tops, limit};
    }
    SearchWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->answerPending(); }, Qt::QueuedConnection);
    return serial;
}

bool SearchService::takePending(Pending& pending)
{
    QMutexLocker lock(&m_mutex);
    if (!m_pending)
        return false;
    pending = std::move(*m_pending);
    // A moved-from optional still counts as filled, so it is emptied explicitly.
    m_pending.reset();
    return true;
}

} // namespace search
