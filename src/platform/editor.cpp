#include "editor.h"

#include "filenames.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include <utility>

namespace platform {

namespace {

QStringList shellWords(const QString& line);

// The path an editor command is given: an argument reaches the program as
// text, so a path that is not UTF-8 goes through a link to its folder (an
// editor that saves by writing a new file and renaming it over the old one
// then still saves into the real folder), or to the file itself when the
// file's own name is not UTF-8. Empty when no link can be made.
QString editorPathOf(const QString& path)
{
    if (!hasEscapedBytes(path))
        return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    if (slash <= 0 || hasEscapedBytes(name))
        return textPathOf(path);
    const QString folder = textPathOf(path.left(slash));
    return folder.isEmpty() ? QString() : folder + u'/' + name;
}

class DesktopEditor final : public EditorLauncher {
public:
    bool open(const QString& path) override
    {
        const QString setting = qEnvironmentVariable("TESSALINE_EDITOR");
        if (!shellWords(setting).isEmpty()) {
            const QString textPath = editorPathOf(path);
            if (textPath.isEmpty())
                return false;
            const QStringList command = editorCommand(setting, textPath);
            return QProcess::startDetached(command.first(), command.mid(1));
        }
        return QDesktopServices::openUrl(fileUrlOf(path));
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

QUrl fileUrlOf(const QString& path)
{
    if (!hasEscapedBytes(path))
        return QUrl::fromLocalFile(path);
    const QByteArray bytes = fileNameToBytes(path);
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes.toPercentEncoding("/"),
                             QUrl::StrictMode);
}

EditorLauncher& editor()
{
    static DesktopEditor desktop;
    return installed ? *installed : desktop;
}

void setEditor(EditorLauncher* launcher) { installed = launcher; }

} // namespace platform
