/*
 * Lowers the soft address-space limit, either outright or relative to what is mapped now.
 * AddressSpaceLimit keeps the old value and puts it back only if its own change succeeded.
 */
#include "support/memorylimit.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/resource.h>

namespace testmemory {

namespace {

// The address space mapped now (VmSize), in bytes; 0 when unknown.
qint64 mappedBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression vmSize(QStringLiteral("VmSize:\\s+(\\d+) kB"));
    const auto match = vmSize.match(QString::fromLatin1(status.readAll()));
    // The kernel reports kB of 1024 bytes: 2000 kB gives 2048000.
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : 0;
}

} // namespace

bool addressSpaceCanBeLimited()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // The macros above cover compilers that define them; this branch asks through __has_feature,
    // nested because a compiler without it could not parse the condition.
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

void limitAddressSpace(qint64 bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // Only the soft limit changes; the hard one is passed back as read.
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_AS, &limit);
}

AddressSpaceLimit::AddressSpaceLimit(qint64 extra)
{
    const qint64 mapped = mappedBytes();
    rlimit limit{};
    // Returning here leaves set_ false, so no limit applies and the destructor restores nothing.
    if (mapped <= 0 || getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    oldSoft_ = limit.rlim_cur;
    limit.rlim_cur = rlim_t(mapped + extra);
    set_ = setrlimit(RLIMIT_AS, &limit) == 0;
}

AddressSpaceLimit::~AddressSpaceLimit()
{
    if (!set_)
        return;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(oldSoft_);
    setrlimit(RLIMIT_AS, &limit);
}

} // namespace testmemory
