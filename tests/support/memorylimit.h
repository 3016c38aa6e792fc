#pragma once
// Making large allocations fail on purpose: a limit on the address space, of
// this process for a while or of a child process.
#include <QtGlobal>

namespace testmemory {

// Whether a limit on the address space can be used in this build (not under
// the address sanitizer, which reserves more than any such limit, nor under
// the thread sanitizer, whose allocator stops the program where an allocation
// would fail).
bool addressSpaceCanBeLimited();

// Sets the address-space limit of the calling process to bytes (used by a
// child process just before it starts its program).
void limitAddressSpace(qint64 bytes);

// While it lives, this process may map only `extra` bytes beyond what it has
// mapped now; the old limit comes back at its end.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(qint64 extra);
    ~AddressSpaceLimit();
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    unsigned long long oldSoft_ = 0;
    bool set_ = false;
};

} // namespace testmemory
