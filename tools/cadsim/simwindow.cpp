/*
 * Shows a SimHost's state and received calls, and drives the host from three buttons. Clicks go
 * straight to the host; its signals come back, received adding a line to the log and changed
 * having the label rewritten from the host's own fields, so the window keeps no copy of the state.
 */
#include "simwindow.h"

#include "simhost.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

SimMonitor::SimMonitor(SimHost* host, const QString& busName)
    : m_host(host)
    , m_state(new QLabel(this))
    , m_calls(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("cadsim: ") + host->mainTitle());
    setObjectName(QStringLiteral("SimMonitor"));
    m_calls->setReadOnly(true);
    m_calls->setObjectName(QStringLiteral("calls"));
    m_state->setObjectName(QStringLiteral("state"));
    auto* place = new QPushButton(QStringLiteral("Place"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel paste"), this);
    auto* escape = new QPushButton(QStringLiteral("Hold Escape"), this);
    escape->setCheckable(true);
    connect(place, &QPushButton::clicked, host, &SimHost::place);
    connect(cancel, &QPushButton::clicked, host, &SimHost::cancelPlacement);
    // escapeHeld is set directly, so the button being checkable is what keeps it true between two
    // clicks. The lambda holds the bare host pointer: host must outlive the window.
    connect(escape, &QPushButton::toggled, this, [host](bool on) { host->escapeHeld = on; });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(place);
    buttons->addWidget(cancel);
    buttons->addWidget(escape);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("on the session bus as ") + busName, this));
    layout->addWidget(m_state);
    layout->addLayout(buttons);
    layout->addWidget(m_calls);
    resize(560, 320);

    connect(host, &SimHost::received, m_calls, &QPlainTextEdit::appendPlainText);
    connect(host, &SimHost::changed, this, &SimMonitor::showState);
    // The signal only tells of later changes, so the label gets its first text here.
    showState();
}

void SimMonitor::showState()
{
    // A pending insertion is named before a paste when both hold.
    m_state->setText(QStringLiteral("objects in model space: %1   %2%3")
                         .arg(m_host->count)
                         .arg(m_host->insertionPending() ? QStringLiteral("waiting for the drawing to be placed")
                              : m_host->placing          ? QStringLiteral("waiting for the paste to be placed")
                                                         : QStringLiteral("idle"))
                         .arg(m_host->minimised ? QStringLiteral("   (minimised)") : QString()));
}
