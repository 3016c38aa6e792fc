// The stand-in CAD host against the protocol's interface descriptions in
// docs/dbus: every protocol interface that cadsim exports, on any of its
// objects, is exactly as described, and together its kinds export them all.
#include "cad/protocolcontract.h"
#include "support/cadsimhost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Blocks for up to 5 seconds. An error reply, a timeout or a reply without arguments gives an
// empty string, which the callers treat as an object with nothing below it.
QString introspect(const QString& service, const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Introspectable",
                                                       "Introspect");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
}

QStringList childNodes(const QString& xml)
{
    QStringList children;
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // The root node has depth 1, so only its direct children are taken: in <node><node
            // name="org"/></node> that is "org". An empty element gives a start and an end token
            // too, which keeps the depth right. Malformed XML also ends the loop.
            if (depth == 2 && reader.name() == QLatin1String("node"))
                children.append(reader.attributes().value("name").toString());
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return children;
}

// The methods that differ between what a host exports and the description.
QString differences(const QHash<QString, cad::MethodSignature>& exported,
                    const QHash<QString, cad::MethodSignature>& described)
{
    // The union of both sides, so that a method missing on either one is reported. Sorting keeps
    // the message the same from run to run, as a hash has no fixed order.
    QStringList methods = exported.keys() + described.keys();
    methods.sort();
    methods.removeDuplicates();
    QStringList lines;
    const auto show = [](const QHash<QString, cad::MethodSignature>& of, const QString& method) {
        return of.contains(method) ? "(" + of[method].in + ") -> (" + of[method].out + ")" : QString("missing");
    };
    for (const QString& method : methods)
        if (exported.value(method) != described.value(method) || exported.contains(method) != described.contains(method))
            lines.append(method + ": exported " + show(exported, method) + ", described " + show(described, method));
    // An empty string means that both sides agree.
    return lines.join("; ");
}

// Every object of the host: path -> its interfaces.
QMap<QString, cad::InterfaceMethods> objectsOf(const QString& service)
{
    QMap<QString, cad::InterfaceMethods> objects;
    QStringList pending{"/"};
    while (!pending.isEmpty()) {
        const QString path = pending.takeFirst();
        const QString xml = introspect(service, path);
        // An object whose XML cannot be parsed is left out of the result, but its children are
        // still looked for.
        if (const auto parsed = cad::parseInterfaces(xml))
            objects.insert(path, *parsed);
        for (const QString& child : childNodes(xml))
            pending.append(path == "/" ? "/" + child : path + "/" + child);
    }
    return objects;
}

} // namespace

class ProtocolContract : public QObject {
    Q_OBJECT
private slots:
    void cadsimExportsTheDescribedInterfaces();
};

void ProtocolContract::cadsimExportsTheDescribedInterfaces()
{
    const cad::InterfaceMethods& contract = cad::protocolContract();
    QVERIFY(!contract.isEmpty());
    QSet<QString> exported;
    // Each host lives for one pass of the loop, while the set of exported interfaces grows over
    // all of them, since no single kind has to export everything.
    for (const QString kind : {"nanocad", "native", "ijcad"}) {
        CadSimHost cad(kind);
        QVERIFY(cad.started());
        const auto objects = objectsOf(cad.busName());
        // Without this check a host that could not be introspected would give an empty map, and
        // the loops below would pass without comparing anything.
        QVERIFY2(objects.contains("/org/tessaline/CadHost"), qPrintable(kind));
        for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
            for (auto it = object->cbegin(); it != object->cend(); ++it) {
                const QString& interface = it.key();
                // The control object of the tests is cadsim's own.
                if (!interface.startsWith("org.tessaline.") || interface == "org.tessaline.CadSim1")
                    continue;
                const QString where = kind + " " + object.key() + " " + interface;
                QVERIFY2(contract.contains(interface), qPrintable(where + ": not described"));
                const QString diff = differences(it.value(), contract.value(interface));
                QVERIFY2(diff.isEmpty(), qPrintable(where + ": " + diff));
                exported.insert(interface);
            }
        }
    }
    // The loops above prove that what is exported is described; this proves the reverse. It fails
    // when none of the kinds exports a described interface. Both lists are sorted because a set
    // has no fixed order.
    QStringList described = contract.keys();
    QStringList seen = exported.values();
    described.sort();
    seen.sort();
    QCOMPARE(seen, described);
}

QTEST_MAIN(ProtocolContract)
#include "protocolcontract_qtest.moc"
