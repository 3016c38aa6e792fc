#pragma once
// The stand-in CAD (cadsim) as a child process of a test: started on the
// test's session bus, driven through its control object, read through its
// JSON-lines log. Stopped when the object goes.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

class CadSimHost {
public:
    // Starts "cadsim --host host" with extra arguments and waits until it is
    // on the bus; started() tells whether it is.
    explicit CadSimHost(const QString& host, const QStringList& extraArgs = {});
    ~CadSimHost();
    CadSimHost(const CadSimHost&) = delete;
    CadSimHost& operator=(const CadSimHost&) = delete;

    bool started() const { return !m_busName.isEmpty(); }
    const QString& busName() const { return m_busName; }

    // Calls a method of the control object (org.tessaline.CadSim1).
    bool control(const QString& method, const QVariantList& args = {});

    // Every logged call, in order.
    QList<QJsonObject> calls() const;
    // The logged calls as "Name arg|arg|...", strings as they are.
    QStringList callLines() const;
    // The arguments of every call of that name.
    QList<QJsonArray> argsOf(const QString& call) const;
    // The units of every Char call joined into a text, and the classes of
    // the windows they went to.
    QString typedText(QStringList* windowClasses = nullptr) const;

    // Stops the host at once, as a crashing CAD would go.
    void kill();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_busName;
};

// The path of the cadsim executable of this build.
QString cadsimPath();
