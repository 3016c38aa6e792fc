#include "cadautomation.h"

#include "cad/cadprotocol.h"

#include <QDBusObjectPath>

namespace cad {

namespace {

std::optional<QVariantList> call(const CadObject& object, const QString& interface,
                                 const QString& method, const QVariantList& args,
                                 const QString& replySignature, int timeoutMs = kCallTimeoutMs)
{
    if (object.isNull())
        return std::nullopt;
    return callHost(object.service, object.path, interface, method, args, replySignature, timeoutMs);
}

// A method that answers another object of the same host.
std::optional<CadObject> callForObject(const CadObject& object, const QString& interface,
                                       const QString& method)
{
    const auto reply = call(object, interface, method, {}, QStringLiteral("o"));
    if (!reply)
        return std::nullopt;
    const QString path = reply->at(0).value<QDBusObjectPath>().path();
    if (path.isEmpty() || path == QLatin1String("/"))
        return std::nullopt;
    return CadObject{object.service, path};
}

std::optional<int> callForInt(const CadObject& object, const QString& interface, const QString& method)
{
    const auto reply = call(object, interface, method, {}, QStringLiteral("i"));
    if (!reply)
        return std::nullopt;
    return reply->at(0).toInt();
}

bool callForAnswer(const CadObject& object, const QString& interface, const QString& method,
                   const QVariantList& args, int timeoutMs = kCallTimeoutMs)
{
    return call(object, interface, method, args, QString(), timeoutMs).has_value();
}

} // namespace

std::optional<bool> CadState::IsQuiescent() const
{
    const auto reply = call(object, protocol::stateInterface(), QStringLiteral("IsQuiescent"), {},
                            QStringLiteral("b"));
    if (!reply)
        return std::nullopt;
    return reply->at(0).toBool();
}

std::optional<int> CadModelSpace::Count() const
{
    return callForInt(object, protocol::modelSpaceInterface(), QStringLiteral("Count"));
}

bool CadModelSpace::InsertBlock(const std::array<double, 3>& point, const QString& fileName,
                                double xScale, double yScale, double zScale, double rotation) const
{
    const QList<double> at{point[0], point[1], point[2]};
    const auto reply = call(object, protocol::modelSpaceInterface(), QStringLiteral("InsertBlock"),
                            {QVariant::fromValue(at), fileName, xScale, yScale, zScale, rotation},
                            QStringLiteral("o"), kInsertTimeoutMs);
    return reply.has_value();
}

std::optional<CadModelSpace> CadDocument::ModelSpace() const
{
    const auto found = callForObject(object, protocol::documentInterface(), QStringLiteral("ModelSpace"));
    if (!found)
        return std::nullopt;
    return CadModelSpace{*found};
}

bool CadDocument::SendCommand(const QString& text) const
{
    return text.isValidUtf16()
        && callForAnswer(object, protocol::documentInterface(), QStringLiteral("SendCommand"), {text});
}

std::optional<CadState> CadDocument::State() const
{
    const auto found = callForObject(object, protocol::documentInterface(), QStringLiteral("State"));
    if (!found)
        return std::nullopt;
    return CadState{*found};
}

std::optional<CadDocument> CadApplication::ActiveDocument() const
{
    const auto found =
        callForObject(object, protocol::applicationInterface(), QStringLiteral("ActiveDocument"));
    if (!found)
        return std::nullopt;
    return CadDocument{*found};
}

std::optional<int> CadApplication::WindowState() const
{
    return callForInt(object, protocol::applicationInterface(), QStringLiteral("WindowState"));
}

bool CadApplication::SetWindowState(int state) const
{
    return callForAnswer(object, protocol::applicationInterface(), QStringLiteral("SetWindowState"),
                         {state});
}

CadWindow CadApplication::MainWindow() const
{
    const auto reply = call(object, protocol::applicationInterface(), QStringLiteral("MainWindow"), {},
                            QStringLiteral("u"));
    if (!reply)
        return {};
    return {object.service, reply->at(0).toUInt()};
}

bool CadApplication::RunCommand(const QString& text) const
{
    return text.isValidUtf16()
        && callForAnswer(object, protocol::applicationInterface(), QStringLiteral("RunCommand"), {text});
}

CadApplication applicationOf(const CadWindow& window)
{
    if (window.isNull())
        return {};
    return CadApplication{{window.service, protocol::applicationPath()}};
}

} // namespace cad
