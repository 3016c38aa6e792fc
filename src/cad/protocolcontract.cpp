/*
 * Decides whether a D-Bus call agrees with the interface descriptions built into the program.
 * contractAllows() looks the interface and method up in the table from protocolContract(), turns
 * the arguments into a signature and compares both directions as plain text. The table is filled
 * on first use by running parseInterfaces() over the XML resources, and is constant afterwards.
 */
#include "protocolcontract.h"

#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

namespace cad {

// One forward pass with the open interface and method names as its state. An empty name means
// outside such an element, so the arguments of a signal are skipped.
std::optional<InterfaceMethods> parseInterfaces(const QString& xml)
{
    InterfaceMethods interfaces;
    QXmlStreamReader reader(xml);
    QString interface, method;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = reader.name();
            const QString nameAttribute = reader.attributes().value(QLatin1String("name")).toString();
            if (name == QLatin1String("interface")) {
                interface = nameAttribute;
                interfaces[interface];
            } else if (name == QLatin1String("method") && !interface.isEmpty()) {
                method = nameAttribute;
                // Enters a method without arguments too; its empty signatures then match a call
                // without arguments or reply.
                interfaces[interface][method];
            } else if (name == QLatin1String("arg") && !method.isEmpty()) {
                const QString type = reader.attributes().value(QLatin1String("type")).toString();
                // Types join in document order: in-arguments "s" and "i" give "si".
                MethodSignature& signature = interfaces[interface][method];
                if (reader.attributes().value(QLatin1String("direction")) == QLatin1String("out"))
                    signature.out += type;
                else
                    signature.in += type;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (reader.name() == QLatin1String("interface"))
                interface.clear();
            else if (reader.name() == QLatin1String("method"))
                method.clear();
        }
    }
    // An error also ends the loop above, so a partly filled table is dropped here.
    if (reader.hasError())
        return std::nullopt;
    return interfaces;
}

const InterfaceMethods& protocolContract()
{
    static const InterfaceMethods contract = [] {
        InterfaceMethods all;
        const QDir folder(QStringLiteral(":/cad-protocol"));
        for (const QString& name : folder.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Files come in name order, and insert() replaces a whole interface entry: if two
            // files describe the same interface, the later one wins and their methods are not
            // merged.
            if (const auto parsed = parseInterfaces(QString::fromUtf8(file.readAll())))
                all.insert(*parsed);
        }
        return all;
    }();
    return contract;
}

QString argumentSignature(const QVariantList& args)
{
    QString signature;
    for (const QVariant& arg : args) {
        const char* type = QDBusMetaType::typeToSignature(arg.metaType());
        // A type unknown to Qt DBus becomes "?", which is no D-Bus type code, so the comparison in
        // contractAllows() fails.
        signature += type ? QLatin1String(type) : QLatin1String("?");
    }
    return signature;
}

bool contractAllows(const QString& interface, const QString& method, const QVariantList& args,
                    const QString& replySignature)
{
    if (!interface.startsWith(QLatin1String("org.tessaline.")))
        return true;
    const InterfaceMethods& contract = protocolContract();
    const auto found = contract.constFind(interface);
    if (found == contract.constEnd())
        return false;
    const auto signature = found->constFind(method);
    return signature != found->constEnd() && signature->in == argumentSignature(args)
        && signature->out == replySignature;
}

} // namespace cad
