#pragma once
// The progress that a long read reports to: the viewer's drawing session
// passes it on to its window's progress bar; callers without one pass nullptr.
namespace dxf {

class DxfProgress {
public:
    virtual ~DxfProgress() = default;
    virtual void setMaximum(int maximum) = 0;
    virtual int position() const = 0;
    virtual void setPosition(int position) = 0;
};

} // namespace dxf
