/*
 * Converts between the raw bytes of file names and QStrings, and does file work through POSIX
 * calls on those bytes. fileNameFromBytes() turns each byte outside valid UTF-8 into a lone low
 * surrogate and fileNameToBytes() undoes it, so a name from listDirectory(), joined to its folder,
 * can go straight to the other file routines. displayFileName() makes names for reading; they may
 * no longer lead to the file. textPathOf() joins the two: a link with a readable name that points
 * to the exact bytes.
 */
#include "filenames.h"

#include "platform/codepage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // byte b (0x80..0xFF) is held as U+DC00 + b

bool isEscape(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// True when name[i] holds an escaped byte: a low surrogate of the escape
// range that is not the second half of a surrogate pair (U+10080, for one,
// is the pair D800 DC80).
bool escapedAt(const QString& name, qsizetype i)
{
    return isEscape(name[i].unicode()) && !(i > 0 && name[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at bytes[i] (1 to 4), or 0 when the
// bytes there are not one (overlong forms, surrogates and code points beyond
// U+10FFFF are not).
int utf8SequenceAt(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80)
        return 1;
    int length = 0;
    // E0 needs at least A0 and F0 at least 90, which shuts out overlong forms; F4 stops at 8F to
    // stay within U+10FFFF. ED stops at 9F to shut out surrogates: ED B3 A9 would otherwise decode
    // to U+DCE9, the very unit that stands for a raw byte E9, and the way back to bytes would be
    // ambiguous.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    if (at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return length;
}

// Takes the decoding in encoding only when it is complete. A result with "/" or NUL is refused
// too, because it would no longer be a single path part. An encoding the decoder does not know
// goes straight to the UTF-8 fallback.
QString displayPart(const QString& part, const QByteArray& encoding)
{
    if (!hasEscapedBytes(part))
        return part;
    const QByteArray bytes = fileNameToBytes(part);
    QStringDecoder decoder(encoding.constData(), QStringDecoder::Flag::Stateless);
    if (decoder.isValid()) {
        const QString decoded = decoder.decode(bytes);
        if (!decoder.hasError() && !decoded.contains(QChar::ReplacementCharacter)
            && !decoded.contains(QChar(0)) && !decoded.contains(u'/'))
            return decoded;
    }
    return QString::fromUtf8(bytes);  // U+FFFD for what is not UTF-8
}

} // namespace

// Copies valid stretches whole and escapes the bytes between them. For 61 E9 62, E9 announces
// three bytes but only two are left, so it is no sequence: "a" is appended, then U+DCE9, and the
// run restarts at 62, giving "a", U+DCE9, "b".
QString fileNameFromBytes(QByteArrayView bytes)
{
    QString name;
    qsizetype runStart = 0;  // the valid UTF-8 since the last byte escaped
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = utf8SequenceAt(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        name.append(QString::fromUtf8(bytes.sliced(runStart, i - runStart)));
        name.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i]))));
        runStart = ++i;
    }
    // Each escape moves runStart to at least 1, so 0 means that nothing was escaped.
    if (runStart == 0)
        return QString::fromUtf8(bytes);
    name.append(QString::fromUtf8(bytes.sliced(runStart)));
    return name;
}

QByteArray fileNameToBytes(const QString& name)
{
    if (!hasEscapedBytes(name))
        return name.toUtf8();
    QByteArray bytes;
    // Three bytes per UTF-16 unit is the upper bound: a surrogate pair takes four bytes for its
    // two units.
    bytes.reserve(name.size() * 3);
    qsizetype runStart = 0;  // the text since the last escaped byte
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!escapedAt(name, i))
            continue;
        bytes.append(QStringView(name).sliced(runStart, i - runStart).toUtf8());
        bytes.append(char(c - kEscapeBase));
        runStart = i + 1;
    }
    bytes.append(QStringView(name).sliced(runStart).toUtf8());
    return bytes;
}

bool hasEscapedBytes(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (escapedAt(name, i))
            return true;
    return false;
}

QString displayFileName(const QString& name, const QByteArray& encoding)
{
    if (!hasEscapedBytes(name))
        return name;
    // Split before decoding, so that each part chooses its own fallback and an undecodable folder
    // name does not spoil the file name after it.
    QStringList parts = name.split(u'/');
    for (QString& part : parts)
        part = displayPart(part, encoding);
    return parts.join(u'/');
}

QString displayFileName(const QString& name)
{
    return displayFileName(name, ansiCodePageName());
}

QStringList displayFileNames(const QStringList& names)
{
    QStringList shown;
    shown.reserve(names.size());
    for (const QString& name : names)
        shown.append(displayFileName(name));
    return shown;
}

QString portableFileName(const QString& name)
{
    return displayFileName(name);
}

QString textPathOf(const QString& path)
{
    if (!hasEscapedBytes(path))
        return path;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    // The target is made absolute because a relative one would be resolved from the link's folder.
    // It also gives a file the same hash whether its path came in relative or absolute.
    const QByteArray target = fileNameToBytes(QDir::isAbsolutePath(path) ? path
                                                                         : QDir::current().absoluteFilePath(path));
    // The folder is named by the first 24 hex digits of the target's hash, which keeps apart files
    // whose display names are equal.
    const QString folder = runtime + QStringLiteral("/tessaline-names/")
        + QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(24));
    QString name = portableFileName(QFileInfo(path).fileName());
    if (name.isEmpty())
        name = QStringLiteral("drawing");
    const QString link = folder + u'/' + name;
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(runtime + QStringLiteral("/tessaline-names"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray linkBytes = fileNameToBytes(link);
    // A link that already has this target is reused. readlink() adds no terminating NUL, so the
    // comparison goes by the length n. Anything else under the name is unlinked first, since
    // symlink() fails on an existing name.
    char current[4096];
    const ssize_t n = ::readlink(linkBytes.constData(), current, sizeof current);
    if (n >= 0 && QByteArrayView(current, n) == target)
        return link;
    ::unlink(linkBytes.constData());
    return ::symlink(target.constData(), linkBytes.constData()) == 0 ? link : QString();
}

FileStatus fileStatus(const QString& path)
{
    FileStatus status;
    const QByteArray bytes = fileNameToBytes(path);
    struct stat info {};
    // lstat() looks at the path itself, and for a link stat() then overwrites info with what it
    // leads to. A dangling link therefore returns isSymLink true with exists false.
    if (::lstat(bytes.constData(), &info) != 0)
        return status;
    status.isSymLink = S_ISLNK(info.st_mode);
    if (status.isSymLink && ::stat(bytes.constData(), &info) != 0)
        return status;  // a link that leads nowhere
    status.exists = true;
    status.isDir = S_ISDIR(info.st_mode);
    status.isFile = S_ISREG(info.st_mode);
    status.size = qint64(info.st_size);
    // Whole milliseconds: 12 s and 345678901 ns give 12345.
    status.modified = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000
                                                     + info.st_mtim.tv_nsec / 1000000);
    return status;
}

bool fileExists(const QString& path) { return fileStatus(path).exists; }
bool isFile(const QString& path) { return fileStatus(path).isFile; }
bool isDir(const QString& path) { return fileStatus(path).isDir; }

QList<DirEntry> listDirectory(const QString& folder)
{
    QList<DirEntry> entries;
    QByteArray base = fileNameToBytes(folder);
    if (base.isEmpty())
        return entries;
    DIR* dir = ::opendir(base.constData());
    if (!dir)
        return entries;
    if (!base.endsWith('/'))
        base.append('/');
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        DirEntry e;
        e.name = fileNameFromBytes(name);
        const QByteArray full = base + name.toByteArray();
        struct stat info {};
        // d_type spares a stat call for plain entries. Links need one to learn whether they lead
        // to a folder; a dangling link stays isDir false.
        switch (entry->d_type) {
        case DT_DIR:
            e.isDir = true;
            break;
        case DT_LNK:
            e.isSymLink = true;
            e.isDir = ::stat(full.constData(), &info) == 0 && S_ISDIR(info.st_mode);
            break;
        // Some file systems do not report the type, so it is looked up here. If that fails too,
        // the entry is still listed with both flags false.
        case DT_UNKNOWN:
            if (::lstat(full.constData(), &info) == 0) {
                e.isSymLink = S_ISLNK(info.st_mode);
                if (e.isSymLink)
                    e.isDir = ::stat(full.constData(), &info) == 0 && S_ISDIR(info.st_mode);
                else
                    e.isDir = S_ISDIR(info.st_mode);
            }
            break;
        default:
            break;
        }
        entries.append(e);
    }
    ::closedir(dir);
    return entries;
}

bool openForRead(QFile& file, const QString& path)
{
    if (!hasEscapedBytes(path)) {
        file.setFileName(path);
        return file.open(QIODevice::ReadOnly);
    }
    const int fd = ::open(fileNameToBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // open() with O_RDONLY succeeds on a folder, so folders are turned away here. Until file takes
    // over the descriptor, each failing path has to close it.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool writeFileWhole(const QString& path, const QByteArray& data)
{
    const QByteArray target = fileNameToBytes(path);
    // The temporary file sits in the target's own folder because rename() cannot cross file
    // systems. mkstemp() replaces the X's in place, so temporary then holds the real name.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // mkstemp() creates the file for its owner alone; this gives it the usual permissions instead.
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    qsizetype done = 0;
    while (done < data.size()) {
        // write() may take only part of the data, so the loop goes on from done. An interrupted
        // call is repeated; another failure leaves done short, which makes ok false below.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // The order matters: close() runs in every case and can still report a write error, and the
    // rename happens only once all bytes were accepted. Until then the old file is untouched.
    const bool ok = ::close(fd) == 0 && done == data.size()
                    && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

bool removeFile(const QString& path)
{
    // unlink() removes a link itself, not what it leads to, and fails on a folder.
    return ::unlink(fileNameToBytes(path).constData()) == 0;
}

bool renameFile(const QString& from, const QString& to)
{
    // An existing file at to is replaced without asking.
    return ::rename(fileNameToBytes(from).constData(), fileNameToBytes(to).constData()) == 0;
}

bool makeSymLink(const QString& target, const QString& link)
{
    // The target is stored as given and need not exist; a relative one is resolved from the link's
    // folder.
    return ::symlink(fileNameToBytes(target).constData(), fileNameToBytes(link).constData()) == 0;
}

} // namespace platform
