#pragma once
// Turning value lines into text: decoding in the file's encoding (plain ASCII
// takes a short cut) and interning of names that repeat, so that a drawing of
// millions of entities shares one copy of each layer, linetype and block name.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <string>
#include <string_view>
#include <unordered_map>

namespace dxf {

class ValueDecoder {
public:
    // encoding: an iconv-style name ("CP932", "UTF-8", ...).
    explicit ValueDecoder(const QByteArray& encoding);

    QString decode(std::string_view bytes);

private:
    bool utf8_ = false;
    QStringDecoder decoder_;
};

class NameInterner {
public:
    // upperCase: names are stored upper-cased (linetypes).
    NameInterner(ValueDecoder& decoder, bool upperCase) : decoder_(decoder), upper_(upperCase) {}

    const QString& intern(std::string_view bytes);
    // Starts from the names other has interned (shared, not decoded again).
    void copyNamesFrom(const NameInterner& other) { names_ = other.names_; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    // Beyond this many different names the table stops growing; names still
    // decode, they are just not shared.
    static constexpr size_t kMaxNames = 1 << 16;

    ValueDecoder& decoder_;
    bool upper_;
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> names_;
    QString spare_;
};

} // namespace dxf
