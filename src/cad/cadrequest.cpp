/*
 * Keeps one job at a time and renews the stamp whenever that job is replaced, ended or handed
 * over.
 */
#include "cadrequest.h"

namespace cad {

quint64 CadRequest::start()
{
    cancel();
    m_job = new CadJob(m_owner);
    return m_stamp.renew();
}

bool CadRequest::finish(quint64 stamp)
{
    if (!isCurrent(stamp))
        return false;
    // Deletion is deferred because the job's own callback is still running.
    release()->deleteLater();
    return true;
}

void CadRequest::cancel()
{
    m_stamp.renew();
    delete m_job;
    m_job = nullptr;
}

CadJob* CadRequest::release()
{
    CadJob* job = m_job;
    m_job = nullptr;
    m_stamp.renew();
    return job;
}

} // namespace cad
