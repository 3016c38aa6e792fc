/*
 * Turns methods of the CAD's automation objects into bus calls of a CadJob and their replies into
 * typed values. The calls pass through one local function, mostly by way of a helper for the kind
 * of answer: another object, a number or a plain success. Control starts at applicationOf and goes
 * from the application to its document, and from there to the model space and the command state,
 * each new object taking over the service name of the one it came from. Failures arrive as
 * nullopt, false or a null window.
 */
#include "cadautomation.h"

#include "cad/cadprotocol.h"

#include <QDBusObjectPath>

namespace cad {

namespace {

// replySignature holds the D-Bus type codes expected in the reply. CadJob::call turns any other
// reply into nullopt, so callbacks here may read reply->at(0) as soon as there is a reply.
void call(CadJob& job, const CadObject& object, const QString& interface, const QString& method,
          const QVariantList& args, const QString& replySignature, Then<const Reply&> then,
          int timeoutMs = kCallTimeoutMs)
{
    // Answered inside the caller, while job.call answers from the event loop. Code placed after
    // such a call must not assume that then has yet to run.
    if (object.isNull()) {
        then(std::nullopt);
        return;
    }
    job.call(object.service, object.path, interface, method, args, replySignature, std::move(then),
             timeoutMs);
}

// A method that answers another object of the same host.
void callForObject(CadJob& job, const CadObject& object, const QString& interface, const QString& method,
                   Then<const std::optional<CadObject>&> then)
{
    call(job, object, interface, method, {}, QStringLiteral("o"), [object, then](const Reply& reply) {
        const QString path = reply ? reply->at(0).value<QDBusObjectPath>().path() : QString();
        // An object path cannot be empty on the bus, so "/" is the form in which a host can say
        // that it has no such object. The empty path comes from a failed call.
        if (path.isEmpty() || path == QLatin1String("/"))
            then(std::nullopt);
        else
            then(CadObject{object.service, path});
    });
}

// Keeps zero apart from failure: an empty model space gives an optional holding 0, a failed call
// gives nullopt.
void callForInt(CadJob& job, const CadObject& object, const QString& interface, const QString& method,
                Then<std::optional<int>> then)
{
    call(job, object, interface, method, {}, QStringLiteral("i"), [then](const Reply& reply) {
        then(reply ? std::optional<int>(reply->at(0).toInt()) : std::nullopt);
    });
}

// Success means that a reply with the expected signature arrived; its contents are not read.
void callForAnswer(CadJob& job, const CadObject& object, const QString& interface, const QString& method,
                   const QVariantList& args, Then<bool> then)
{
    call(job, object, interface, method, args, QString(),
         [then](const Reply& reply) { then(reply.has_value()); });
}

// Wraps a callback for a typed handle as one for a plain CadObject, so that callForObject serves
// every handle type. Handle{*found} needs object to be the first member of a class without
// constructors of its own.
template <typename Handle>
Then<const std::optional<CadObject>&> asHandle(Then<const std::optional<Handle>&> then)
{
    return [then](const std::optional<CadObject>& found) {
        then(found ? std::optional<Handle>(Handle{*found}) : std::nullopt);
    };
}

} // namespace

// No value means the host did not answer and false means a command is running. CommandWait gives
// up on the first and keeps looking on the second.
void CadState::IsQuiescent(CadJob& job, Then<std::optional<bool>> then) const
{
    call(job, object, protocol::stateInterface(), QStringLiteral("IsQuiescent"), {}, QStringLiteral("b"),
         [then](const Reply& reply) { then(reply ? std::optional<bool>(reply->at(0).toBool()) : std::nullopt); });
}

void CadModelSpace::Count(CadJob& job, Then<std::optional<int>> then) const
{
    callForInt(job, object, protocol::modelSpaceInterface(), QStringLiteral("Count"), std::move(then));
}

// Has a timeout of its own in place of the default one. The reply must carry an object path, but
// the path is not kept; callers learn only that it came.
void CadModelSpace::InsertBlock(CadJob& job, const std::array<double, 3>& point, const QString& fileName,
                                double xScale, double yScale, double zScale, double rotation,
                                Then<bool> then) const
{
    // A typed list, wrapped with fromValue, travels as a D-Bus array of doubles.
    const QList<double> at{point[0], point[1], point[2]};
    call(job, object, protocol::modelSpaceInterface(), QStringLiteral("InsertBlock"),
         {QVariant::fromValue(at), fileName, xScale, yScale, zScale, rotation}, QStringLiteral("o"),
         [then](const Reply& reply) { then(reply.has_value()); }, kInsertTimeoutMs);
}

void CadDocument::ModelSpace(CadJob& job, Then<const std::optional<CadModelSpace>&> then) const
{
    callForObject(job, object, protocol::documentInterface(), QStringLiteral("ModelSpace"),
                  asHandle<CadModelSpace>(std::move(then)));
}

void CadDocument::SendCommand(CadJob& job, const QString& text, Then<bool> then) const
{
    // D-Bus strings are UTF-8, which has no form for half of a surrogate pair, so such text is
    // refused before any call is made.
    if (!text.isValidUtf16()) {
        then(false);
        return;
    }
    callForAnswer(job, object, protocol::documentInterface(), QStringLiteral("SendCommand"), {text},
                  std::move(then));
}

void CadDocument::State(CadJob& job, Then<const std::optional<CadState>&> then) const
{
    callForObject(job, object, protocol::documentInterface(), QStringLiteral("State"),
                  asHandle<CadState>(std::move(then)));
}

void CadApplication::ActiveDocument(CadJob& job, Then<const std::optional<CadDocument>&> then) const
{
    callForObject(job, object, protocol::applicationInterface(), QStringLiteral("ActiveDocument"),
                  asHandle<CadDocument>(std::move(then)));
}

void CadApplication::WindowState(CadJob& job, Then<std::optional<int>> then) const
{
    callForInt(job, object, protocol::applicationInterface(), QStringLiteral("WindowState"), std::move(then));
}

void CadApplication::SetWindowState(CadJob& job, int state, Then<bool> then) const
{
    callForAnswer(job, object, protocol::applicationInterface(), QStringLiteral("SetWindowState"), {state},
                  std::move(then));
}

void CadApplication::MainWindow(CadJob& job, Then<CadWindow> then) const
{
    // Copied so that the callback does not refer to this handle, which may be gone when the reply
    // comes.
    const QString service = object.service;
    call(job, object, protocol::applicationInterface(), QStringLiteral("MainWindow"), {}, QStringLiteral("u"),
         [service, then](const Reply& reply) {
             then(reply ? CadWindow{service, reply->at(0).toUInt()} : CadWindow{});
         });
}

void CadApplication::RunCommand(CadJob& job, const QString& text, Then<bool> then) const
{
    if (!text.isValidUtf16()) {
        then(false);
        return;
    }
    callForAnswer(job, object, protocol::applicationInterface(), QStringLiteral("RunCommand"), {text},
                  std::move(then));
}

// Makes no call: the object path is the same for each host, so whether the object exists shows
// only at the first call on it. A null window gives a null object, whose calls fail at once.
CadApplication applicationOf(const CadWindow& window)
{
    if (window.isNull())
        return {};
    return CadApplication{{window.service, protocol::applicationPath()}};
}

} // namespace cad
