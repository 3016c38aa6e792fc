/*
 * Forwards questions and messages to the platform's dialogs, with the stored window as their
 * owner.
 */
#include "windowprompt.h"

#include "platform/dialogs.h"

namespace app {

// The answer callback runs before ask returns and must not be empty, since calling an empty
// std::function throws.
void WindowPrompt::ask(const QString& title, const QString& text, std::function<void(bool)> answer)
{
    answer(platform::dialogs().question(m_window, title, text));
}

void WindowPrompt::tell(const QString& title, const QString& text)
{
    platform::dialogs().information(m_window, title, text);
}

void WindowPrompt::warn(const QString& title, const QString& text)
{
    platform::dialogs().error(m_window, title, text);
}

} // namespace app
