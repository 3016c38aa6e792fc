#include "librecadhost.h"

#include "document_interface.h"
#include "hostbus.h"
#include "hostobject.h"
#include "readcheck.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QFileInfo>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {

// The menu entry (Plugins menu) that LibreCAD calls execComm through.
QString menuText() { return QStringLiteral("Kestrel: place the drawing sent"); }

}  // namespace

LibreCadHost::LibreCadHost()
{
    qDBusRegisterMetaType<QList<uint>>();
    // LibreCAD creates its plug-ins while it builds its main window: the bus
    // name is taken once its main loop runs.
    QTimer::singleShot(0, this, &LibreCadHost::registerOnBus);
    // LibreCAD quitting with a call still waiting: the caller hears so.
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { finishInsert(QStringLiteral("failed"), QStringLiteral("LibreCAD is closing")); });
}

LibreCadHost::~LibreCadHost()
{
    finishInsert(QStringLiteral("failed"), QStringLiteral("LibreCAD is closing"));
}

QString LibreCadHost::name() const { return QStringLiteral("Kestrel host"); }

PluginCapabilities LibreCadHost::getCapabilities() const
{
    PluginCapabilities capabilities;
    capabilities.menuEntryPoints << PluginMenuLocation(QStringLiteral("plugins_menu"), menuText());
    return capabilities;
}

void LibreCadHost::registerOnBus()
{
    // LibreCAD runs its event loop by hand while it starts (before its main
    // loop): a quit asked from a placing that ran then would be lost (Qt
    // forgets a quit asked before the main loop runs, and LibreCAD would
    // never exit). Calls are therefore taken only once the main loop runs.
    if (QThread::currentThread()->loopLevel() == 0) {
        QTimer::singleShot(50, this, &LibreCadHost::registerOnBus);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qWarning("Kestrel host: no session bus; LibreCAD does not receive drawings");
        return;
    }
    const QString service = hostbus::servicePrefix()
        + QStringLiteral("librecad_%1").arg(QCoreApplication::applicationPid());
    bool ok = bus.registerObject(hostbus::hostPath(), new HostObject(this), QDBusConnection::ExportAdaptors);
    if (qEnvironmentVariable("TESSALINE_LIBRECAD_TEST") == QLatin1String("1"))
        ok = ok && bus.registerVirtualObject(hostbus::testPath(),
                                             new HostBusObject(this, this));
    if (!ok || !bus.registerService(service))
        qWarning("Kestrel host: could not take the bus name %s", qPrintable(service));
}

QMainWindow* LibreCadHost::mainWindow() const
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QC_ApplicationWindow"))
            return static_cast<QMainWindow*>(w);
    return nullptr;
}

QMdiSubWindow* LibreCadHost::activeDrawingWindow() const
{
    QMainWindow* main = mainWindow();
    if (!main)
        return nullptr;
    auto* area = qobject_cast<QMdiArea*>(main->centralWidget());
    if (!area)
        area = main->findChild<QMdiArea*>();
    if (!area)
        return nullptr;
    QMdiSubWindow* w = area->activeSubWindow();
    if (!w) {
        // None active (LibreCAD in the background): the one it would use.
        w = area->currentSubWindow();
    }
    return w && w->inherits("QC_MDIWindow") ? w : nullptr;
}

QWidget* LibreCadHost::drawingArea() const
{
    QMdiSubWindow* w = activeDrawingWindow();
    if (!w)
        return nullptr;
    for (QWidget* child : w->findChildren<QWidget*>())
        if (child->inherits("QG_GraphicView"))
            return child;
    return nullptr;
}

QAction* LibreCadHost::menuAction() const
{
    // LibreCAD makes the menu entry a child of the plug-in object.
    for (QAction* a : findChildren<QAction*>())
        if (a->data().toString() == menuText())
            return a;
    return nullptr;
}

QString LibreCadHost::whyNoDrawing() const
{
    if (!mainWindow())
        return QStringLiteral("LibreCAD has no main window");
    if (QApplication::activeModalWidget())
        return QStringLiteral("LibreCAD is showing a dialog");
    const QAction* action = menuAction();
    if (!activeDrawingWindow() || !drawingArea() || !action || !action->isEnabled())
        return QStringLiteral("no drawing is open in LibreCAD");
    return {};
}

bool LibreCadHost::begin(Job job, const QDBusMessage& call, const QDBusConnection& bus)
{
    if (m_job != Job::None) {
        bus.send(call.createReply({QStringLiteral("failed"), QStringLiteral("busy")}));
        return false;
    }
    m_job = job;
    m_call = call;
    m_bus = bus;
    // execComm is called from LibreCAD's event loop, after this call returns.
    QTimer::singleShot(0, this, &LibreCadHost::runJob);
    return true;
}

void LibreCadHost::insertDrawing(const QDBusMessage& call, const QDBusConnection& bus, const QString& file)
{
    auto refuse = [&](const QString& reason) {
        bus.send(call.createReply({QStringLiteral("failed"), reason}));
    };
    if (m_job != Job::None)
        return refuse(QStringLiteral("busy"));
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile() || !info.isReadable())
        return refuse(QStringLiteral("cannot read %1").arg(file));
    if (const QString why = whyNoDrawing(); !why.isEmpty())
        return refuse(why);
    m_file = info.absoluteFilePath();
    begin(Job::Insert, call, bus);
}

void LibreCadHost::describeDrawing(const QDBusMessage& call, const QDBusConnection& bus)
{
    if (const QString why = whyNoDrawing(); !why.isEmpty())
        return void(bus.send(call.createErrorReply(hostbus::failedError(), why)));
    begin(Job::Describe, call, bus);
}

void LibreCadHost::runJob()
{
    if (m_job == Job::None)
        return;
    // Things may have changed since the call came.
    if (const QString why = whyNoDrawing(); !why.isEmpty())
        return finish({QStringLiteral("failed"), why});
    // LibreCAD calls execComm within trigger(), with the drawing in an undo
    // step; a placement waits there for the user's click.
    menuAction()->trigger();
    if (m_job != Job::None)
        finish({QStringLiteral("failed"), QStringLiteral("LibreCAD did not run the insertion")});
}

void LibreCadHost::finish(const QList<QVariant>& answer)
{
    if (m_job == Job::None)
        return;
    if (m_job == Job::Describe && answer.size() != 1)
        m_bus.send(m_call.createErrorReply(hostbus::failedError(), answer.value(1).toString()));
    else
        m_bus.send(m_call.createReply(answer));
    m_job = Job::None;
    m_call = QDBusMessage();
    m_file.clear();
}

void LibreCadHost::finishInsert(const QString& outcome, const QString& reason)
{
    finish({outcome, reason});
}

void LibreCadHost::execComm(Document_Interface* doc, QWidget*, QString cmd)
{
    // Chosen from the menu by hand with nothing sent: nothing to do.
    if (cmd != menuText() || m_busy || m_job == Job::None || !doc)
        return;
    m_busy = true;
    if (m_job == Job::Insert)
        insertInto(doc);
    else
        describe(doc);
    m_busy = false;
}

bool LibreCadHost::eventFilter(QObject* watched, QEvent* event)
{
    if (m_placing && event->type() == QEvent::Close && watched == m_target.data()) {
        event->ignore();
        m_closeWanted = true;
        // Escape in the main window ends LibreCAD's running action: the
        // point picking returns.
        if (QMainWindow* main = mainWindow())
            QCoreApplication::postEvent(main, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LibreCadHost::insertInto(Document_Interface* doc)
{
    const QPointer<QMdiSubWindow> target = activeDrawingWindow();
    const QString fileName = QFileInfo(m_file).fileName();
    if (!target)
        return finishInsert(QStringLiteral("failed"), QStringLiteral("no drawing is open in LibreCAD"));
    // Refused before the user is asked for a point.
    if (const QString why = readCheck(m_file); !why.isEmpty())
        return finishInsert(QStringLiteral("failed"), QStringLiteral("%1: %2").arg(why, fileName));

    if (QMainWindow* main = mainWindow()) {
        main->raise();
        main->activateWindow();
    }
    // LibreCAD deletes a drawing window once it is closed, and its point
    // picking goes on using it: a close while the user places only cancels
    // the placing (the drawing stays open; closing it again closes it).
    m_target = target;
    m_closeWanted = false;
    target->installEventFilter(this);
    QPointF point;
    // LibreCAD's own point picking: it keeps LibreCAD's events flowing until
    // the user clicks, presses Escape or right-clicks.
    m_placing = true;
    const bool picked = doc->getPoint(&point, QStringLiteral("Place %1: click the insertion point").arg(fileName));
    m_placing = false;
    if (target)
        target->removeEventFilter(this);
    if (m_closeWanted) {
        m_closeWanted = false;
        return finishInsert(QStringLiteral("cancelled"),
                            QStringLiteral("cancelled in LibreCAD: the drawing was being closed"));
    }
    if (!target || target != activeDrawingWindow())
        return finishInsert(QStringLiteral("failed"), QStringLiteral("the drawing was closed in LibreCAD"));
    if (!picked)
        return finishInsert(QStringLiteral("cancelled"), QStringLiteral("cancelled in LibreCAD"));

    // Loaded only once placed, so that a cancelled insertion leaves the
    // drawing as it was: the whole file becomes one block definition (DWG
    // and DXF as LibreCAD reads them; LibreCAD adds the file's layers and
    // blocks to the drawing).
    const QString block = doc->addBlockfromFromdisk(m_file);
    if (block.isEmpty())
        return finishInsert(QStringLiteral("failed"), QStringLiteral("LibreCAD could not read %1").arg(fileName));
    doc->addInsert(block, point, QPointF(1.0, 1.0), 0.0);
    doc->updateView();
    finishInsert(QStringLiteral("placed"), QString());
}

void LibreCadHost::describe(Document_Interface* doc)
{
    QJsonArray inserts;
    QList<Plug_Entity*> entities;
    doc->getAllEntities(&entities, false);
    for (Plug_Entity* e : entities) {
        std::unique_ptr<Plug_Entity> owned(e);
        QHash<int, QVariant> data;
        e->getData(&data);
        if (data.value(DPI::ETYPE).toInt() != DPI::INSERT)
            continue;
        inserts.append(QJsonObject{{QStringLiteral("block"), data.value(DPI::BLKNAME).toString()},
                                   {QStringLiteral("x"), data.value(DPI::STARTX).toDouble()},
                                   {QStringLiteral("y"), data.value(DPI::STARTY).toDouble()},
                                   {QStringLiteral("xscale"), data.value(DPI::XSCALE).toDouble()},
                                   {QStringLiteral("yscale"), data.value(DPI::YSCALE).toDouble()},
                                   {QStringLiteral("angle"), data.value(DPI::STARTANGLE).toDouble()}});
    }
    const QJsonObject drawing{{QStringLiteral("blocks"), QJsonArray::fromStringList(doc->getAllBlocks())},
                              {QStringLiteral("layers"), QJsonArray::fromStringList(doc->getAllLayer())},
                              {QStringLiteral("inserts"), inserts}};
    finish({QString::fromUtf8(QJsonDocument(drawing).toJson(QJsonDocument::Compact))});
}
