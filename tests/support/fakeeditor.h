#pragma once
// An editor launcher for tests: records the files it was asked to open.
// Constructing one installs it; destroying it puts the desktop one back.
#include "platform/editor.h"

#include <QStringList>

class FakeEditor final : public platform::EditorLauncher {
public:
    explicit FakeEditor(bool starts = true);
    ~FakeEditor() override;
    FakeEditor(const FakeEditor&) = delete;
    FakeEditor& operator=(const FakeEditor&) = delete;

    bool open(const QString& path) override;

    QStringList opened;
    bool starts;
};
