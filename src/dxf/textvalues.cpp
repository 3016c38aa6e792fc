/*
 * Decodes value bytes by the cheapest route that fits them, and keeps decoded names under their
 * raw bytes so that a repeated name costs one lookup.
 */
#include "dxf/textvalues.h"

namespace dxf {

namespace {

bool isAscii(std::string_view s)
{
    // All bytes are ORed together, so one high bit anywhere brings the result to 0x80 or more.
    // Empty input counts as ASCII.
    unsigned char any = 0;
    for (char c : s)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

} // namespace

ValueDecoder::ValueDecoder(const QByteArray& encoding)
    : utf8_(encoding.compare("UTF-8", Qt::CaseInsensitive) == 0
            || encoding.compare("UTF8", Qt::CaseInsensitive) == 0),
      decoder_(utf8_ ? "UTF-8" : encoding.constData(), QStringDecoder::Flag::Stateless)
{
}

QString ValueDecoder::decode(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    if (isAscii(bytes))
        return QString::fromLatin1(view);
    if (utf8_)
        return QString::fromUtf8(view);
    // With an encoding Qt does not know, each byte becomes one Latin-1 character.
    if (!decoder_.isValid())
        return QString::fromLatin1(view);
    return decoder_.decode(view);
}

const QString& NameInterner::intern(std::string_view bytes)
{
    if (auto it = names_.find(bytes); it != names_.end())
        return it->second;
    QString name = decoder_.decode(bytes);
    if (upper_)
        name = name.toUpper();
    if (names_.size() >= kMaxNames) {
        // The next name that finds the table full overwrites spare_, so a reference to it is
        // short-lived; references into the map survive its growth.
        spare_ = std::move(name);
        return spare_;
    }
    return names_.emplace(std::string(bytes), std::move(name)).first->second;
}

} // namespace dxf
