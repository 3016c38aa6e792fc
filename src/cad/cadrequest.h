#pragma once
// One line of CAD work (the double-click insertion, the command items, the
// load item) and how a request of it ends.
//
// A line runs one request at a time: start() drops the request under way
// with its job (its answers and waits still to come go with it) and renews
// the line's staleness stamp; every answer carries the stamp of its request
// and is let through only while that request is the line's newest. A request
// ends once, with one CadOutcome.
#include "cad/cadbus.h"
#include "library/job.h"

#include <QString>

namespace cad {

// How a CAD request ended, and what the user is told of it.
struct CadOutcome {
    enum class Kind { Done, Cancelled, Failed, NoCad };
    Kind kind = Kind::Done;
    QString text;  // the text shown for it; empty when nothing is shown
    bool operator==(const CadOutcome&) const = default;
};

class CadRequest {
public:
    // owner: the parent of the request's jobs.
    explicit CadRequest(QObject* owner) : m_owner(owner) {}
    ~CadRequest() { delete m_job; }
    CadRequest(const CadRequest&) = delete;
    CadRequest& operator=(const CadRequest&) = delete;

    // Begins a new request with a job of its own; the one under way is
    // dropped. Returns the new request's stamp.
    quint64 start();
    // The job of the request under way (start() was called and it has not
    // ended).
    CadJob& job() { return *m_job; }
    bool running() const { return m_job != nullptr; }
    bool isCurrent(quint64 stamp) const { return running() && m_stamp.isCurrent(stamp); }
    quint64 stamp() const { return m_stamp.value(); }

    // Ends the request of stamp from inside its job (the job goes once its
    // step returned). False, and nothing changes, for a stale stamp or a
    // request that already ended.
    bool finish(quint64 stamp);
    // Drops the request under way from outside its job: nothing more of it
    // runs or arrives.
    void cancel();
    // Hands the job of the request under way to the caller, who owns it
    // from now on; the line is free for the next request.
    CadJob* release();

private:
    QObject* m_owner;
    library::Stamp m_stamp;
    CadJob* m_job = nullptr;
};

} // namespace cad
