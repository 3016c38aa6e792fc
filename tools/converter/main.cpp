// tessaline-standin-converter INPUT_FOLDER OUTPUT_FOLDER VERSION DXF 0 0 FILE
//
// A stand-in for a DWG-to-DXF converter in tests. The "drawing" it is given
// is a text file of instructions, one a line, carried out in order:
//   dxf NAME        write NAME (a DXF beside the drawing, or an absolute path)
//                   as OUTPUT_FOLDER/<drawing's base name>.dxf
//   truncate NAME   the same, but only the first half of NAME
//   sleep MS        wait MS milliseconds
//   hang            wait until ended
//   waitfor NAME    wait until NAME (beside the drawing, or absolute) exists
//   spawn NAME      start a child process that waits until ended, and write
//                   its process id into NAME (beside the drawing, or absolute)
//   stderr TEXT     write TEXT as one line to standard error
//   exit CODE       end at once with CODE
// Without "dxf" or "truncate" nothing is written (a converter that ends
// without a result). When TESSALINE_STANDIN_LOG names a file, every run
// appends its arguments to it as one line of JSON (an array of strings).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

void logArguments(const QStringList& args)
{
    const QString log = qEnvironmentVariable("TESSALINE_STANDIN_LOG");
    if (log.isEmpty())
        return;
    QFile file(log);
    if (!file.open(QIODevice::Append))
        return;
    file.write(QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact) + '\n');
}

bool writeDxf(const QString& source, const QString& target, bool truncated)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    if (truncated)
        bytes.truncate(bytes.size() / 2);
    QFile out(target);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// A child process that waits until it is ended; its id is written to pidFile.
bool spawnChild(const QString& pidFile)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        for (;;)
            pause();
    }
    QFile out(pidFile);
    return out.open(QIODevice::WriteOnly) && out.write(QByteArray::number(child)) > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    logArguments(args);
    if (args.size() != 7 || args[3] != QLatin1String("DXF")) {
        fprintf(stderr, "usage: tessaline-standin-converter IN OUT VERSION DXF 0 0 FILE\n");
        return 2;
    }
    const QDir input(args[0]);
    const QString drawing = input.filePath(args[6]);
    QFile instructions(drawing);
    if (!instructions.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fprintf(stderr, "tessaline-standin-converter: cannot read %s\n", qPrintable(drawing));
        return 1;
    }
    const QString target = QDir(args[1]).filePath(QFileInfo(args[6]).completeBaseName() + ".dxf");
    for (const QByteArray& raw : instructions.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const QString verb = line.section(u' ', 0, 0);
        const QString value = line.section(u' ', 1);
        if (verb == QLatin1String("dxf") || verb == QLatin1String("truncate")) {
            if (!writeDxf(input.absoluteFilePath(value), target, verb == QLatin1String("truncate")))
                return 1;
        } else if (verb == QLatin1String("sleep")) {
            QThread::msleep(value.toULong());
        } else if (verb == QLatin1String("hang")) {
            for (;;)
                QThread::sleep(60);
        } else if (verb == QLatin1String("waitfor")) {
            while (!QFileInfo::exists(input.absoluteFilePath(value)))
                QThread::msleep(10);
        } else if (verb == QLatin1String("spawn")) {
            if (!spawnChild(input.absoluteFilePath(value)))
                return 1;
        } else if (verb == QLatin1String("stderr")) {
            fprintf(stderr, "%s\n", value.toLocal8Bit().constData());
            fflush(stderr);
        } else if (verb == QLatin1String("exit")) {
            return value.toInt();
        }
    }
    return 0;
}
