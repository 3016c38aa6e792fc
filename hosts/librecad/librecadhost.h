#pragma once
// A LibreCAD plug-in that makes a running LibreCAD a host of the CAD host
// protocol: it owns org.tessaline.CadHost.librecad_<pid> on the session bus,
// describes LibreCAD's main window and inserts drawings it is sent as blocks
// placed where the user clicks.
//
// LibreCAD hands a plug-in its drawing (Document_Interface) only inside
// execComm, which it calls from the plug-in's menu entry inside one undo
// step. A bus call that needs the drawing is therefore kept as the pending
// job and the menu entry is triggered from LibreCAD's event loop; execComm
// then does the job and answers the call.
#include "qc_plugininterface.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>

class Document_Interface;
class QAction;
class QMainWindow;
class QMdiSubWindow;

class LibreCadHost : public QObject, public QC_PluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LC_DocumentInterface_iid FILE "tessaline-librecad.json")
    Q_INTERFACES(QC_PluginInterface)

public:
    LibreCadHost();
    ~LibreCadHost() override;

    QString name() const override;
    PluginCapabilities getCapabilities() const override;
    void execComm(Document_Interface* doc, QWidget* parent, QString cmd) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // LibreCAD's main window; null before it is built and after it is gone.
    QMainWindow* mainWindow() const;
    // The drawing being edited (the active one of the main window's drawing
    // windows) and its drawing area; null when no drawing is open.
    QMdiSubWindow* activeDrawingWindow() const;
    QWidget* drawingArea() const;

    // InsertDrawing: answered at once when the insertion cannot begin (busy,
    // no drawing open, no such file), else once the user placed the drawing
    // or cancelled.
    void insertDrawing(const QDBusMessage& call, const QDBusConnection& bus, const QString& file);
    // The test read-back: the drawing's blocks and inserts as JSON.
    void describeDrawing(const QDBusMessage& call, const QDBusConnection& bus);
    // True while an insertion waits for the user's click.
    bool placing() const { return m_placing; }

private:
    enum class Job { None, Insert, Describe };

    void registerOnBus();
    bool begin(Job job, const QDBusMessage& call, const QDBusConnection& bus);
    void runJob();
    void finish(const QList<QVariant>& answer);
    void finishInsert(const QString& outcome, const QString& reason);
    QAction* menuAction() const;
    QString whyNoDrawing() const;
    void insertInto(Document_Interface* doc);
    void describe(Document_Interface* doc);

    Job m_job = Job::None;
    QDBusMessage m_call;
    QDBusConnection m_bus{QString()};
    QString m_file;
    bool m_busy = false;  // inside execComm doing a job
    bool m_placing = false;
    // The drawing being placed into, and whether the user closed it meanwhile.
    QPointer<QMdiSubWindow> m_target;
    bool m_closeWanted = false;
};
