#include "editor.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace platform {

namespace {

class DesktopEditor final : public EditorLauncher {
public:
    bool open(const QString& path) override
    {
        const QString program = qEnvironmentVariable("TESSALINE_EDITOR");
        if (!program.isEmpty())
            return QProcess::startDetached(program, {path});
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

EditorLauncher* installed = nullptr;

} // namespace

EditorLauncher& editor()
{
    static DesktopEditor desktop;
    return installed ? *installed : desktop;
}

void setEditor(EditorLauncher* launcher) { installed = launcher; }

} // namespace platform
