#pragma once
// The converters that tests run, as the build places them (test binaries
// live in <build>/tests), and a count of what a picture shows.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QThread>

namespace testconverters {

// The stand-in converter of tools/converter.
inline QString standIn()
{
    return QCoreApplication::applicationDirPath()
        + QStringLiteral("/../tools/converter/tessaline-standin-converter");
}

// The argument lists of the stand-in's runs, in order, from the log it
// writes where TESSALINE_STANDIN_LOG names (one JSON array a line).
inline QList<QStringList> standInRuns(const QString& logFile)
{
    QList<QStringList> found;
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList args;
        for (const QJsonValue& value : QJsonDocument::fromJson(line).array())
            args.append(value.toString());
        found.append(args);
    }
    return found;
}

// The bundled converter's launcher beside tessaline-tool.
inline QString bundled() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/tessaline-dwg2dxf"); }

// Pixels that are not black.
inline int litPixels(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 0 ? 1 : 0;
    return lit;
}

// The live processes (zombies left out) whose command line mentions text,
// such as the folder of a test's drawings.
inline QList<qint64> processesMentioning(const QString& text)
{
    QList<qint64> found;
    const QByteArray wanted = text.toUtf8();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(wanted))
            found.append(pid);
    }
    return found;
}

// Waits up to timeoutMs for the processes mentioning text to be gone (a
// process ended an instant ago may still be in the table); the ones left.
inline QList<qint64> processesLeft(const QString& text, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QList<qint64> left = processesMentioning(text);
    while (!left.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(20);
        left = processesMentioning(text);
    }
    return left;
}

} // namespace testconverters
