#include "editor.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include <utility>

namespace platform {

namespace {

class DesktopEditor final : public EditorLauncher {
public:
    bool open(const QString& path) override
    {
        const QStringList command = editorCommand(qEnvironmentVariable("TESSALINE_EDITOR"), path);
        if (!command.isEmpty())
            return QProcess::startDetached(command.first(), command.mid(1));
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

EditorLauncher* installed = nullptr;

// Words of a command line as a POSIX shell splits them: blanks separate,
// '...' keeps everything, "..." keeps everything but \\, \", \$ and \`
// escapes, and a backslash outside quotes takes the next character as it is.
QStringList shellWords(const QString& line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord)
                words.append(std::exchange(word, QString()));
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == u'\\') {
            if (++i < line.size())
                word += line[i];
        } else if (c == u'\'') {
            while (++i < line.size() && line[i] != u'\'')
                word += line[i];
        } else if (c == u'"') {
            while (++i < line.size() && line[i] != u'"') {
                if (line[i] == u'\\' && i + 1 < line.size()
                    && QStringView(u"\\\"$`").contains(line[i + 1]))
                    ++i;
                word += line[i];
            }
        } else {
            word += c;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

} // namespace

QStringList editorCommand(const QString& setting, const QString& path)
{
    QStringList command = shellWords(setting);
    if (!command.isEmpty())
        command.append(path);
    return command;
}

EditorLauncher& editor()
{
    static DesktopEditor desktop;
    return installed ? *installed : desktop;
}

void setEditor(EditorLauncher* launcher) { installed = launcher; }

} // namespace platform
