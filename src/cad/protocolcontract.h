#pragma once
// The CAD host protocol as its interface descriptions in docs/dbus define it
// (built into the program): every call the program makes to an interface of
// the protocol is checked against them before it goes out, so that the
// program cannot drift from what a host implements.
#include <QHash>
#include <QString>
#include <QVariantList>
#include <optional>

namespace cad {

// A method's arguments as D-Bus signatures: the in-arguments joined, the
// out-arguments joined.
struct MethodSignature {
    QString in;
    QString out;
    bool operator==(const MethodSignature&) const = default;
};

// interface name -> method name -> signature.
using InterfaceMethods = QHash<QString, QHash<QString, MethodSignature>>;

// The interfaces and methods of one introspection document (an argument
// without a direction is an in-argument).
// Nothing when the text is no well-formed XML.
std::optional<InterfaceMethods> parseInterfaces(const QString& xml);

// Every interface of the protocol, from the built-in descriptions.
const InterfaceMethods& protocolContract();

// The D-Bus signature of call arguments as Qt DBus sends them.
QString argumentSignature(const QVariantList& args);

// True when a call may go out: an interface outside the protocol's names
// (org.tessaline.*) is not the contract's business; one inside must name a
// method of the contract with exactly these in- and out-signatures.
bool contractAllows(const QString& interface, const QString& method, const QVariantList& args,
                    const QString& replySignature);

} // namespace cad
