#pragma once
// The desktop's thumbnail cache (the freedesktop thumbnail managing standard):
// $XDG_CACHE_HOME/thumbnails (default ~/.cache/thumbnails) with "normal"
// pictures of at most 128 pixels a side and "large" ones of at most 256, each
// a PNG named by the MD5 of the file's URI and carrying the keys Thumb::URI
// and Thumb::MTime (and Thumb::Size) in tEXt chunks. A picture is valid while
// its keys match the file as it is now. Drawings that cannot be pictured get
// an entry under fail/tessaline-<version>/. Pictures that other programs (file
// managers) put there are used as well. Window-free; any thread.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace library {

class ThumbnailCache {
public:
    enum class Flavour { Normal, Large };
    static int sideOf(Flavour flavour) { return flavour == Flavour::Large ? 256 : 128; }

    // The cache under root; an empty root is the user's cache (defaultRoot()).
    explicit ThumbnailCache(const QString& root = QString());

    // $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails when it is not set
    // (or not an absolute path).
    static QString defaultRoot();
    // The URI of a local file: QUrl::fromLocalFile(path).toEncoded().
    static QByteArray uriOf(const QString& path);
    // The file name of a picture of path: the MD5 of its URI in hex, ".png".
    static QString fileNameOf(const QString& path);
    // The folder of this program's failure entries, "tessaline-<version>".
    static QString failFolderName();

    QString root() const { return m_root; }
    QString picturePath(const QString& path, Flavour flavour) const;
    QString failurePath(const QString& path) const;

    // The picture of path from the cache: the flavour asked for, else the
    // other one; null when there is none whose keys match the file now.
    QImage lookup(const QString& path, Flavour preferred = Flavour::Normal) const;
    // True when a failure entry of this program matches the file now.
    bool hasFailure(const QString& path) const;

    // Stores picture as the file's normal and large pictures (reduced to fit
    // each, never enlarged), written whole or not at all. False when the file
    // is gone or a picture could not be written.
    bool store(const QString& path, const QImage& picture) const;
    // Records that path cannot be pictured (as the file is now).
    bool storeFailure(const QString& path) const;

    // The PNG bytes of picture with the keys of path in tEXt chunks (empty
    // when path is not a file).
    static QByteArray encode(const QString& path, const QImage& picture);

private:
    bool write(const QString& folder, const QString& path, const QImage& picture) const;
    static bool keysMatch(const QImage& image, const QString& path);

    QString m_root;
};

} // namespace library
