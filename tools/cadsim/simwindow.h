#pragma once
// The small window of the stand-in CAD: every call received, the state, and
// buttons that finish or cancel a paste as a user placing it would.
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

class SimHost;

class SimMonitor : public QWidget {
    Q_OBJECT
public:
    SimMonitor(SimHost* host, const QString& busName);

private:
    void showState();

    SimHost* m_host;
    QLabel* m_state;
    QPlainTextEdit* m_calls;
};
