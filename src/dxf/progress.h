#pragma once
// The progress bar that a long read reports to: the viewer's ProgressBar1
// implements it over its QProgressBar; callers without one pass nullptr.
namespace dxf {

class DxfProgress {
public:
    virtual ~DxfProgress() = default;
    virtual void setMaximum(int maximum) = 0;
    virtual int position() const = 0;
    virtual void setPosition(int position) = 0;
};

} // namespace dxf
