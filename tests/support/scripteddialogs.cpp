/*
 * Stands in for the program's dialogs by logging each one and answering from a queue. A dialog
 * call first goes through record(), which stores the entry and runs onShow, and only then does a
 * question or chooser take the front answer. An onShow callback can therefore still queue the
 * reply to the box it is being told about.
 */
#include "scripteddialogs.h"

ScriptedDialogs::ScriptedDialogs() { platform::setDialogs(this); }

ScriptedDialogs::~ScriptedDialogs() { platform::setDialogs(nullptr); }

void ScriptedDialogs::record(const QString& kind, const QString& title, const QString& text)
{
    m_records.append(DialogRecord{kind, title, text});
    // The callback gets a reference into m_records, so it must not use it after calling clear().
    if (onShow)
        onShow(m_records.last());
}

QStringList ScriptedDialogs::boxes() const
{
    QStringList out;
    for (const DialogRecord& r : m_records)
        out << r.title + u'|' + r.text;
    return out;
}

QVariant ScriptedDialogs::next()
{
    // An invalid QVariant converts to false and to an empty string, which is how an empty queue
    // means No or cancelled.
    return m_answers.isEmpty() ? QVariant() : m_answers.takeFirst();
}

void ScriptedDialogs::information(QWidget*, const QString& title, const QString& text)
{
    record(QStringLiteral("information"), title, text);
}

bool ScriptedDialogs::question(QWidget*, const QString& title, const QString& text)
{
    record(QStringLiteral("question"), title, text);
    return next().toBool();
}

void ScriptedDialogs::error(QWidget*, const QString& title, const QString& text)
{
    record(QStringLiteral("error"), title, text);
}

QString ScriptedDialogs::chooseFolder(QWidget*, const QString& title, const QString& start)
{
    record(QStringLiteral("chooseFolder"), title, start);
    return next().toString();
}

QString ScriptedDialogs::chooseFile(QWidget*, const QString& title, const QString& start,
                                    const QString&)
{
    record(QStringLiteral("chooseFile"), title, start);
    return next().toString();
}
