#pragma once
// The library index for a window: a worker thread with its own connection
// refreshes the index and answers queries, so that the window never waits.
// A query asked while an older one still waits replaces it; a refresh
// answers waiting queries between its batches.
#include "search/libraryindex.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <optional>
#include <memory>

namespace search {

class SearchWorker;

class SearchService : public QObject {
    Q_OBJECT
public:
    SearchService(IndexOptions options, QString indexPath, QObject* parent = nullptr);
    // Stops a running refresh (keeping what it did) and ends the thread.
    ~SearchService() override;

    // Refreshes the index for tops; the trees of other top folders are dropped.
    void refresh(const QStringList& tops);
    bool isRefreshing() const { return m_refreshing; }

    // Asks for the best limit drawings (0: all) under tops matching query;
    // the answer comes with resultsReady carrying the serial returned here.
    quint64 search(const QString& query, const QStringList& tops, int limit = 0);

signals:
    void resultsReady(quint64 serial, const QString& query, const QList<search::Match>& matches);
    void refreshFinished(const search::RefreshStats& stats);

private:
    friend class SearchWorker;
    struct Pending {
        quint64 serial = 0;
        QString query;
        QStringList tops;
        int limit = 0;
    };
    // The query waiting to be answered, if any (taken by the worker).
    bool takePending(Pending& pending);

    QThread m_thread;
    SearchWorker* m_worker = nullptr;
    QMutex m_mutex;
    std::optional<Pending> m_pending;
    quint64 m_serial = 0;
    std::atomic<bool> m_stopping{false};
    bool m_refreshing = false;
};

} // namespace search

Q_DECLARE_METATYPE(search::RefreshStats)
