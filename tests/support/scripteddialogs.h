#pragma once
// A dialog service for tests: answers come from a queue, and every box and
// dialog shown is recorded with its kind, title and text. Constructing one
// installs it; destroying it puts the Qt service back.
#include "platform/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

struct DialogRecord {
    QString kind;   // "information", "question", "error", "chooseFolder", "chooseFile"
    QString title;
    QString text;   // the message, or the start folder of a chooser
};

class ScriptedDialogs final : public platform::DialogService {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Queued answers, used in order: a bool for a question (Yes = true), a
    // string for a chooser (empty = cancelled). Without one, questions answer
    // No and choosers are cancelled.
    void answer(bool yes) { m_answers.append(yes); }
    void answer(const QString& path) { m_answers.append(path); }

    const QList<DialogRecord>& records() const { return m_records; }
    // Every record as "title|text", in order.
    QStringList boxes() const;
    void clear() { m_records.clear(); m_answers.clear(); }

    // Runs whenever a box or dialog is shown (before it answers).
    std::function<void(const DialogRecord&)> onShow;

    void information(QWidget*, const QString& title, const QString& text) override;
    bool question(QWidget*, const QString& title, const QString& text) override;
    void error(QWidget*, const QString& title, const QString& text) override;
    QString chooseFolder(QWidget*, const QString& title, const QString& start) override;
    QString chooseFile(QWidget*, const QString& title, const QString& start,
                       const QString& filter) override;

private:
    void record(const QString& kind, const QString& title, const QString& text);
    QVariant next();

    QList<DialogRecord> m_records;
    QList<QVariant> m_answers;
};
