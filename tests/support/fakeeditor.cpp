/*
 * Answers open() with the public starts flag, so a test can play a failing launch.
 */
#include "fakeeditor.h"

FakeEditor::FakeEditor(bool starts)
    : starts(starts)
{
    platform::setEditor(this);
}

FakeEditor::~FakeEditor() { platform::setEditor(nullptr); }

bool FakeEditor::open(const QString& path)
{
    opened.append(path);
    return starts;
}
