#pragma once
// The window's message boxes (platform::dialogs()) as the prompt through
// which the library's jobs and the window's controllers ask and tell the user.
#include "library/job.h"

class QWidget;

namespace app {

class WindowPrompt final : public library::UserPrompt {
public:
    // window: the owner of the boxes.
    explicit WindowPrompt(QWidget* window) : m_window(window) {}
    void ask(const QString& title, const QString& text, std::function<void(bool)> answer) override;
    void tell(const QString& title, const QString& text) override;
    void warn(const QString& title, const QString& text) override;

private:
    QWidget* m_window;
};

} // namespace app
