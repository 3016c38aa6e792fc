#pragma once
// The reader's progress shown on a QProgressBar that is repainted at every
// step, so that it advances on screen while the one GUI thread reads.
#include "dxf/progress.h"

class QProgressBar;

namespace viewer {

class RepaintingProgress final : public dxf::DxfProgress {
public:
    explicit RepaintingProgress(QProgressBar* bar) : m_bar(bar) {}

    void setMaximum(int maximum) override;
    int position() const override;
    void setPosition(int position) override;

private:
    QProgressBar* m_bar;
};

} // namespace viewer
