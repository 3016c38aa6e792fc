/*
 * Asks the CAD hosts on the session bus which of them can place a drawing, hands the file to one,
 * and turns its late answer into a status text and a request outcome. The work is asynchronous:
 * findInsertHost() and insertDrawingNatively() return at once and report through their then
 * callback. A host's answer passes through nativeOutcomeOf(), a failed call through
 * reasonOfError(), and both end as a NativeInsertOutcome that the last two functions translate for
 * the user. The job owns the pending work, so it has to outlive it.
 */
#include "nativeinsertion.h"

#include "cad/cadprotocol.h"
#include "cad/protocolcontract.h"
#include "platform/filenames.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QTimer>
#include <QXmlStreamReader>
#include <memory>

namespace cad {

namespace {

// Each control character becomes one space, so "a\r\nb" keeps two spaces between the letters.
// Trimming comes before the length test, so blanks at the ends do not use up the limit.
QString oneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (QChar c : text)
        line += (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                 || c == QChar::ParagraphSeparator)
            ? QChar(u' ')
            : c;
    line = line.trimmed();
    if (line.size() > kMaxReasonLength) {
        line.truncate(kMaxReasonLength);
        // The cut counts UTF-16 units and may split a surrogate pair. If unit 200 is a high
        // surrogate it is dropped too, leaving 199 units rather than half a character.
        if (line.back().isHighSurrogate())
            line.chop(1);
    }
    return line;
}

// The reason of a call that brought no answer of the host's own.
QString reasonOfError(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    // Errors that mean no answer and errors that mean no such method get fixed texts. Others show
    // the error's own message, or the error name when that message is blank.
    switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::Disconnected:
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
        return QStringLiteral("CAD が応答しません");
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownObject:
        return QStringLiteral("CAD がこの挿入に対応していません");
    default:
        break;
    }
    const QString message = oneLine(reply.errorMessage());
    return message.isEmpty() ? name : message;
}

} // namespace

// The reason of a placed drawing is dropped. A failure without a usable reason gets a fixed text,
// so a Failed outcome made here has something to show. The busy reason is compared after clean-up,
// so blanks around it do not matter.
NativeInsertOutcome nativeOutcomeOf(const QString& outcome, const QString& reason)
{
    using Kind = NativeInsertOutcome::Kind;
    if (outcome == protocol::outcomePlaced())
        return {Kind::Placed, {}};
    if (outcome == protocol::outcomeCancelled())
        return {Kind::Cancelled, oneLine(reason)};
    if (outcome == protocol::outcomeFailed()) {
        const QString why = oneLine(reason);
        if (why == protocol::reasonBusy())
            return {Kind::Failed, QStringLiteral("CAD は前の挿入の配置を待っています")};
        return {Kind::Failed, why.isEmpty() ? QStringLiteral("理由は不明です") : why};
    }
    return {Kind::Failed, QStringLiteral("CAD の応答が読めません")};
}

bool introspectionOffers(const QString& xml, const QString& interface, const QString& method)
{
    QXmlStreamReader reader(xml);
    bool inInterface = false;
    // A parse error also makes atEnd() true, so broken or empty XML ends the loop and gives false,
    // unless the method was found before the error.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (reader.name() == QLatin1String("interface"))
                inInterface = reader.attributes().value(QLatin1String("name")) == interface;
            else if (inInterface && reader.name() == QLatin1String("method")
                     && reader.attributes().value(QLatin1String("name")) == method)
                return true;
            break;
        case QXmlStreamReader::EndElement:
            if (reader.name() == QLatin1String("interface"))
                inInterface = false;
            break;
        default:
            break;
        }
    }
    return false;
}

void findInsertHost(CadJob& job, Then<QString> then)
{
    hostServices(job, [&job, then](const QStringList& services) {
        // Shared between the callbacks because they run after this function has returned. It stays
        // empty if no host matches.
        auto found = std::make_shared<QString>();
        inTurn(
            int(services.size()),
            [&job, services, found](int i, Then<bool> proceed) {
                const QString service = services.at(i);
                job.call(service, protocol::hostPath(), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                         QStringLiteral("Introspect"), {}, QStringLiteral("s"),
                         [service, found, proceed](const Reply& reply) {
                             if (reply
                                 && introspectionOffers(reply->at(0).toString(), protocol::insertInterface(),
                                                        protocol::insertMethod())) {
                                 *found = service;
                                 // false ends the search and true moves on to the next service.
                                 // With hosts a, b and c where b is the first to offer the method,
                                 // a is passed over and c is not asked.
                                 proceed(false);
                             } else {
                                 proceed(true);
                             }
                         });
            },
            [found, then] { then(*found); });
    });
}

void insertDrawingNatively(CadJob& job, const QString& service, const QString& path, int timeoutMs,
                           Then<const NativeInsertOutcome&> then)
{
    using Kind = NativeInsertOutcome::Kind;
    QDBusConnection connection = QDBusConnection::sessionBus();
    // A Linux file name is bytes: the path goes as the bytes of its name.
    const QVariantList args{platform::fileNameToBytes(path)};
    if (!connection.isConnected() || service.isEmpty()
        || !contractAllows(protocol::insertInterface(), protocol::insertMethod(), args, QStringLiteral("ss"))) {
        // Reported from the event loop rather than at once, so then does not run before this
        // function has returned, on this path as on the normal one. With the job as context, the
        // callback is dropped if the job is destroyed first.
        QTimer::singleShot(0, &job, [then] { then({Kind::Failed, QStringLiteral("CAD が応答しません")}); });
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(service, protocol::hostPath(), protocol::insertInterface(),
                                                          protocol::insertMethod());
    message.setArguments(args);
    // The job is both parent of the watcher and context of the connection: if it is destroyed
    // while the user is still placing the block, the answer is ignored and then is not called.
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(message, timeoutMs), &job);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &job, [watcher, then](QDBusPendingCallWatcher*) {
        // The watcher is still emitting its signal, so it is deleted later, not here; its reply
        // stays readable below.
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage)
            return then({Kind::Failed, reasonOfError(reply)});
        // The signature is checked before the arguments are read, which guarantees that at(0) and
        // at(1) exist and are strings.
        if (reply.signature() != QLatin1String("ss"))
            return then({Kind::Failed, QStringLiteral("CAD の応答が読めません")});
        then(nativeOutcomeOf(reply.arguments().at(0).toString(), reply.arguments().at(1).toString()));
    });
}

// A cancelled outcome may carry a reason, but the text leaves it out; only a failure shows its
// reason.
QString nativeOutcomeText(const NativeInsertOutcome& outcome)
{
    switch (outcome.kind) {
    case NativeInsertOutcome::Kind::Placed:
        return QStringLiteral("挿入しました．");
    case NativeInsertOutcome::Kind::Cancelled:
        return QStringLiteral("挿入を取り消しました．");
    case NativeInsertOutcome::Kind::Failed:
        break;
    }
    return QStringLiteral("挿入できません：") + outcome.reason;
}

// The switch has no default label, so a compiler can warn here when a new kind is added without a
// mapping.
CadOutcome requestOutcomeOf(const NativeInsertOutcome& outcome)
{
    using Kind = CadOutcome::Kind;
    const QString text = nativeOutcomeText(outcome);
    switch (outcome.kind) {
    case NativeInsertOutcome::Kind::Placed:
        return {Kind::Done, text};
    case NativeInsertOutcome::Kind::Cancelled:
        return {Kind::Cancelled, text};
    case NativeInsertOutcome::Kind::Failed:
        break;
    }
    return {Kind::Failed, text};
}

} // namespace cad
