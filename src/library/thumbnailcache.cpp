/*
 * Keeps reduced PNG pictures of files on disk and hands them back while they still describe the
 * file. Both directions hang on uriOf(): its hash names the entry, and its text is stored inside,
 * where keysMatch() compares it and the modification time with the file. Storing runs from store()
 * or storeFailure() through write() to encode(), which splices the keys into finished PNG bytes;
 * reading runs from lookup() or hasFailure() through readThumbnail() to keysMatch(). An object
 * holds just its root folder, so entries changed on disk show at the next lookup.
 */
#include "thumbnailcache.h"

#include "library/thumbfit.h"
#include "platform/filenames.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>
#include <QUrl>

#include <array>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#ifndef TESSALINE_VERSION
#define TESSALINE_VERSION "0"
#endif

namespace library {

namespace {

const char* const kUriKey = "Thumb::URI";
const char* const kMTimeKey = "Thumb::MTime";
const char* const kSizeKey = "Thumb::Size";
// Pictures larger than this are not thumbnails (the standard's largest
// flavour is 1024).
constexpr int kLargestSide = 1024;

// The checksum that ends a PNG chunk, worked out a byte at a time; the table holds the result of
// the eight shift steps for each byte value and is built at the first call.
quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray& out, quint32 value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

QByteArray textChunk(const QByteArray& key, const QByteArray& value)
{
    const QByteArray body = "tEXt" + key + '\0' + value;
    QByteArray chunk;
    // The length field counts the data but not the four type letters: "Thumb::MTime", the zero
    // byte and ten digits give 23, while body holds 27 bytes. The checksum below does cover the
    // type, hence the whole body.
    appendBigEndian(chunk, quint32(body.size() - 4));
    chunk += body;
    appendBigEndian(chunk, crc32(body));
    return chunk;
}

// Makes folder (and the folders above it) with mode 0700 where missing.
bool makePrivateFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    // The recursion ends at the first folder that exists, or at the root, which is its own parent.
    if (parent != folder && !makePrivateFolder(parent))
        return false;
    // EEXIST counts as success, since another program may make the folder between the check above
    // and this call.
    return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST;
}

QImage reducedToFit(const QImage& picture, int side)
{
    if (picture.width() <= side && picture.height() <= side)
        return picture;
    // Keeps a very flat picture from vanishing: 1000 x 2 scaled to side 128 comes out as 128 x 0,
    // which becomes 128 x 1.
    const QSize size = picture.size().scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return library::stretchOr(picture, picture.rect(), size);
}

} // namespace

ThumbnailCache::ThumbnailCache(const QString& root) : m_root(root.isEmpty() ? defaultRoot() : root) {}

QString ThumbnailCache::defaultRoot()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails");
}

// Entry names and the key check both rest on these exact bytes, so a change in the encoding would
// leave existing entries unfound.
QByteArray ThumbnailCache::uriOf(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!platform::hasEscapedBytes(absolute))
        return QUrl::fromLocalFile(absolute).toEncoded();
    // A name that is not UTF-8: its bytes percent-encoded as a file URI keeps them.
    return QByteArrayLiteral("file://") + platform::fileNameToBytes(absolute).toPercentEncoding("/!$&'()*+,;=:@");
}

QString ThumbnailCache::fileNameOf(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(uriOf(path), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
}

QString ThumbnailCache::failFolderName()
{
    // The version is part of the name, so a program of another version does not see these failures
    // and may try the drawings again.
    return QStringLiteral("tessaline-") + QStringLiteral(TESSALINE_VERSION);
}

QString ThumbnailCache::picturePath(const QString& path, Flavour flavour) const
{
    return m_root + (flavour == Flavour::Large ? QStringLiteral("/large/") : QStringLiteral("/normal/"))
        + fileNameOf(path);
}

QString ThumbnailCache::failurePath(const QString& path) const
{
    return m_root + QStringLiteral("/fail/") + failFolderName() + u'/' + fileNameOf(path);
}

bool ThumbnailCache::keysMatch(const QImage& image, const QString& path)
{
    const platform::FileStatus file = platform::fileStatus(path);
    if (!file.isFile)
        return false;
    // Times are compared as whole seconds, the form encode() writes. Thumb::Size is not looked at,
    // so an entry without it can match.
    return image.text(QLatin1String(kUriKey)).toUtf8() == uriOf(path)
        && image.text(QLatin1String(kMTimeKey)).trimmed()
               == QString::number(file.modified.toSecsSinceEpoch());
}

namespace {

QImage readThumbnail(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return {};
    QImageReader reader(file, "PNG");
    // The size comes from the header, so an oversized picture is turned away before its pixels are
    // decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kLargestSide || size.height() > kLargestSide)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

} // namespace

QImage ThumbnailCache::lookup(const QString& path, Flavour preferred) const
{
    const Flavour other = preferred == Flavour::Large ? Flavour::Normal : Flavour::Large;
    // A stale or unreadable picture of the preferred flavour does not end the search; the other
    // flavour is judged by its own keys.
    for (const Flavour flavour : {preferred, other}) {
        const QImage image = readThumbnail(picturePath(path, flavour));
        if (!image.isNull() && keysMatch(image, path))
            return image;
    }
    return {};
}

bool ThumbnailCache::hasFailure(const QString& path) const
{
    const QImage image = readThumbnail(failurePath(path));
    // The mark lapses once the file's modification time changes, so an edited drawing gets another
    // try.
    return !image.isNull() && keysMatch(image, path);
}

QByteArray ThumbnailCache::encode(const QString& path, const QImage& picture)
{
    const platform::FileStatus file = platform::fileStatus(path);
    if (!file.isFile || picture.isNull())
        return {};
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A shared copy that detaches at the first setText(), so the caller's picture keeps its
        // texts.
        QImage plain = picture;
        for (const QString& key : plain.textKeys())
            plain.setText(key, QString());
        if (!plain.save(&buffer, "PNG"))
            return {};
    }
    // The signature (8 bytes) and the header chunk (25 bytes) come first; the
    // keys follow the header, before the pixels.
    constexpr int kAfterHeader = 8 + 25;
    // The chunk type stands at 12, after the 8 signature bytes and the 4 of the length.
    if (png.size() < kAfterHeader || png.mid(12, 4) != "IHDR")
        return {};
    const QByteArray keys = textChunk(kUriKey, uriOf(path))
        + textChunk(kMTimeKey, QByteArray::number(file.modified.toSecsSinceEpoch()))
        + textChunk(kSizeKey, QByteArray::number(file.size));
    // The keys go in between two complete chunks, so the checksums already in the data stay right.
    png.insert(kAfterHeader, keys);
    return png;
}

bool ThumbnailCache::write(const QString& folder, const QString& path, const QImage& picture) const
{
    const QByteArray bytes = encode(path, picture);
    if (bytes.isEmpty() || !makePrivateFolder(folder))
        return false;
    // A temporary file of mode 0600 beside the target, renamed over it.
    QTemporaryFile file(folder + QStringLiteral("/.tessaline-XXXXXX.png"));
    if (!file.open())
        return false;
    // A short write or a failed flush, as on a full disk, must be noticed before the rename, or a
    // cut-off PNG would replace a good entry.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    // From here on the temporary file is this method's to delete, which the failure branch below
    // does.
    file.setAutoRemove(false);
    const QByteArray from = QFile::encodeName(file.fileName());
    file.close();
    const QByteArray to = QFile::encodeName(folder + u'/' + fileNameOf(path));
    if (!written || std::rename(from.constData(), to.constData()) != 0) {
        QFile::remove(QFile::decodeName(from));
        return false;
    }
    return true;
}

bool ThumbnailCache::store(const QString& path, const QImage& picture) const
{
    bool stored = !picture.isNull();
    for (const Flavour flavour : {Flavour::Normal, Flavour::Large}) {
        const QString target = picturePath(path, flavour);
        // Once one write fails the later flavour is skipped. A 512 x 256 picture is stored as 128
        // x 64 and 256 x 128, a 100 x 50 one unchanged in both.
        stored = stored && write(QFileInfo(target).absolutePath(), path, reducedToFit(picture, sideOf(flavour)));
    }
    return stored;
}

bool ThumbnailCache::storeFailure(const QString& path) const
{
    // The pixel carries no meaning; an image is needed only to hold the keys that hasFailure()
    // checks.
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    return write(QFileInfo(failurePath(path)).absolutePath(), path, mark);
}

} // namespace library
