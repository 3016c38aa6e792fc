#pragma once
// A staleness stamp: renew() for each new request, isCurrent() on each
// answer, so that an answer to an older request is known and dropped. Used by
// the job vocabulary (library::Job) and by work of its own, such as the
// viewer's pictures.
#include <QtGlobal>

namespace platform {

class Stamp {
public:
    quint64 renew() { return ++m_value; }
    bool isCurrent(quint64 stamp) const { return stamp == m_value; }
    quint64 value() const { return m_value; }

private:
    quint64 m_value = 0;
};

} // namespace platform
