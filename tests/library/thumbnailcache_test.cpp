// The desktop's thumbnail cache: names by the file's URI, the keys that tie a
// picture to the file as it is, failure entries, pictures of other programs,
// and files written whole with private modes.
#include "library/thumbnailcache.h"
#include "support/drawingtree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

using library::ThumbnailCache;

namespace {

// Gives a black picture with one row of the given colour across it, at height / 2 (row 50 of a
// 100-row picture). Tests look for that colour at the middle of the stored file, so it shows both
// that a reduction kept the line and which of two stores wrote the file.
QImage picture(QSize size, QColor colour = Qt::white)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int x = 0; x < size.width(); ++x)
        image.setPixelColor(x, size.height() / 2, colour);
    return image;
}

// The tEXt chunks of a PNG file, key to value, read chunk by chunk.
QMap<QByteArray, QByteArray> textChunks(const QString& png)
{
    // Keyed by the keyword, so a second tEXt chunk with the same keyword replaces the first.
    QMap<QByteArray, QByteArray> found;
    const QByteArray bytes = readFixtureFile(png);
    // Steps over the eight signature bytes that open a PNG file; the first chunk follows them.
    qsizetype at = 8;
    // An empty chunk takes 12 bytes: four for the length, four for the type and four for the CRC.
    // Fewer bytes than that cannot hold another chunk, so a cut-off file ends the loop.
    while (at + 12 <= bytes.size()) {
        // The length is big-endian. Going through quint8 first keeps a byte such as 0x80 from
        // being sign-extended into the higher bits where char is signed.
        const quint32 length = quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16
            | quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
        const QByteArray type = bytes.mid(at + 4, 4);
        if (type == "tEXt") {
            const QByteArray body = bytes.mid(at + 8, length);
            // A tEXt body is the keyword, a zero byte and then the text, so the first zero divides
            // key from value.
            const qsizetype nul = body.indexOf('\0');
            found.insert(body.left(nul), body.mid(nul + 1));
        }
        // The stored length counts only the data. IHDR has 13 bytes of data and starts at 8, so
        // the next chunk starts at 8 + 12 + 13 = 33.
        at += 12 + qsizetype(length);
    }
    return found;
}

// Gives only the nine permission bits, with the file type masked off, to compare with octal values
// such as 0600. A path that cannot be read gives -1, which equals no mode, so a missing file fails
// the check.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// A cache and a folder of drawings in two separate temporary folders, both removed with the
// object. The cache is built from home's path, so home must stay declared before it. The fixture
// only names the thumbnails folder and does not make it, so the modes tests read there are those
// the cache gave.
struct CacheFolders {
    QTemporaryDir home;
    QTemporaryDir library;
    ThumbnailCache cache{home.filePath("thumbnails")};
    QString drawing(const QString& name, const QByteArray& bytes = "AC1015")
    {
        const QString path = library.filePath(name);
        writeFixtureFile(path, bytes);
        return path;
    }
};

} // namespace

TEST(ThumbnailCache, NamesAreTheMd5OfTheFilesUri)
{
    struct Case {
        const char* path;
        const char* uri;
    };
    // Each name holds something that must be percent-encoded: a space, characters outside ASCII
    // (as their UTF-8 bytes), and ?, # and %, which have a meaning of their own in a URI. A
    // different encoding gives another MD5, and so a name other programs would not find.
    const Case cases[] = {
        {"/lib/Valve 1.dwg", "file:///lib/Valve%201.dwg"},
        {"/lib/図面.dwg", "file:///lib/%E5%9B%B3%E9%9D%A2.dwg"},
        {"/lib/v?.dwg", "file:///lib/v%3F.dwg"},
        {"/lib/a#b%.dwg", "file:///lib/a%23b%25.dwg"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(ThumbnailCache::uriOf(path), QByteArray(c.uri)) << c.path;
        EXPECT_EQ(ThumbnailCache::fileNameOf(path),
                  QCryptographicHash::hash(c.uri, QCryptographicHash::Md5).toHex() + ".png")
            << c.path;
    }
    const ThumbnailCache cache(QStringLiteral("/c/thumbnails"));
    const QString name = ThumbnailCache::fileNameOf(QStringLiteral("/lib/x.dwg"));
    EXPECT_EQ(cache.picturePath("/lib/x.dwg", ThumbnailCache::Flavour::Normal), "/c/thumbnails/normal/" + name);
    EXPECT_EQ(cache.picturePath("/lib/x.dwg", ThumbnailCache::Flavour::Large), "/c/thumbnails/large/" + name);
    EXPECT_EQ(cache.failurePath("/lib/x.dwg"),
              "/c/thumbnails/fail/" + ThumbnailCache::failFolderName() + "/" + name);
    EXPECT_TRUE(ThumbnailCache::failFolderName().startsWith("tessaline-"));
}

TEST(ThumbnailCache, TheRootFollowsXdgCacheHome)
{
    // Put back at the end, as the environment is shared by the whole process. The checks between
    // are EXPECTs, which go on after a failure, so the last line is still reached.
    const QByteArray previous = qgetenv("XDG_CACHE_HOME");
    struct Case {
        QByteArray value;
        QString root;
    };
    // An empty value and a relative path both fall back to .cache in the home folder.
    const Case cases[] = {
        {"/tmp/c", "/tmp/c/thumbnails"},
        {"", QDir::homePath() + "/.cache/thumbnails"},
        {"relative/c", QDir::homePath() + "/.cache/thumbnails"},
    };
    for (const Case& c : cases) {
        qputenv("XDG_CACHE_HOME", c.value);
        EXPECT_EQ(ThumbnailCache::defaultRoot(), c.root) << c.value.constData();
        EXPECT_EQ(ThumbnailCache().root(), c.root);
    }
    qputenv("XDG_CACHE_HOME", previous);
}

TEST(ThumbnailCache, StoredPicturesCarryTheKeysInTextChunksAndFitEachFlavour)
{
    CacheFolders f;
    const QString drawing = f.drawing("Valve 1.dwg", QByteArray(1234, 'x'));
    ASSERT_TRUE(f.cache.store(drawing, picture(QSize(400, 100))));
    const QString mtime = QString::number(QFileInfo(drawing).lastModified().toSecsSinceEpoch());
    struct Case {
        ThumbnailCache::Flavour flavour;
        QSize size;
    };
    // One scale serves both sides: 128 / 400 = 0.32 turns 100 rows into 32, and 256 / 400 = 0.64
    // turns them into 64. The white row 50 lands on rows 16 and 32, the middle rows read below,
    // where plain averaging would leave it grey.
    for (const Case& c : {Case{ThumbnailCache::Flavour::Normal, QSize(128, 32)},
                          Case{ThumbnailCache::Flavour::Large, QSize(256, 64)}}) {
        const QString png = f.cache.picturePath(drawing, c.flavour);
        const auto keys = textChunks(png);
        EXPECT_EQ(keys.value("Thumb::URI"), QUrl::fromLocalFile(drawing).toEncoded()) << png.toStdString();
        EXPECT_EQ(keys.value("Thumb::MTime"), mtime.toLatin1());
        EXPECT_EQ(keys.value("Thumb::Size"), "1234");
        const QImage stored(png);
        EXPECT_EQ(stored.size(), c.size);
        // The thin line survives the reduction.
        EXPECT_EQ(stored.pixelColor(c.size.width() / 2, c.size.height() / 2), QColor(Qt::white));
        EXPECT_EQ(modeOf(png), 0600);
    }
    EXPECT_EQ(modeOf(f.cache.root()), 0700);
    EXPECT_EQ(modeOf(f.cache.root() + "/normal"), 0700);
    // A small picture is not enlarged.
    ASSERT_TRUE(f.cache.store(drawing, picture(QSize(40, 30))));
    EXPECT_EQ(QImage(f.cache.picturePath(drawing, ThumbnailCache::Flavour::Large)).size(), QSize(40, 30));
}

TEST(ThumbnailCache, LookupTakesOnlyAPictureWhoseKeysMatchTheFileNow)
{
    CacheFolders f;
    const QString drawing = f.drawing("a.dwg");
    EXPECT_TRUE(f.cache.lookup(drawing).isNull());
    ASSERT_TRUE(f.cache.store(drawing, picture(QSize(64, 64))));
    EXPECT_FALSE(f.cache.lookup(drawing).isNull());

    // Touched: the picture is stale.
    QFile file(drawing);
    // ReadWrite does not truncate, so the drawing keeps its bytes and its size, and the time alone
    // makes the picture stale. The key counts whole seconds; a step of 60 is sure to change it.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QFileInfo(drawing).lastModified().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_TRUE(f.cache.lookup(drawing).isNull());
    // Gone: nothing.
    ASSERT_TRUE(f.cache.store(drawing, picture(QSize(64, 64))));
    // The picture is fresh again here, so the null result after the removal comes from the missing
    // file and not from the changed time.
    EXPECT_FALSE(f.cache.lookup(drawing).isNull());
    QFile::remove(drawing);
    EXPECT_TRUE(f.cache.lookup(drawing).isNull());
}

TEST(ThumbnailCache, PicturesOfOtherProgramsAreUsedWhenTheirKeysMatch)
{
    CacheFolders f;
    const QString drawing = f.drawing("b.dwg");
    const QString mtime = QString::number(QFileInfo(drawing).lastModified().toSecsSinceEpoch());
    struct Case {
        const char* name;
        ThumbnailCache::Flavour flavour;
        QString uri;
        QString mtime;
        bool used;
    };
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(drawing).toEncoded());
    // The first case has no normal picture, so lookup has to try the large folder as well. Each of
    // the others spoils one thing: the URI, the time, or both keys by leaving them out.
    const Case cases[] = {
        {"large only, keys match", ThumbnailCache::Flavour::Large, uri, mtime, true},
        {"another file's URI", ThumbnailCache::Flavour::Normal, uri + "x", mtime, false},
        {"an older time", ThumbnailCache::Flavour::Normal, uri, QString::number(mtime.toLongLong() - 5), false},
        {"no keys", ThumbnailCache::Flavour::Normal, QString(), QString(), false},
    };
    for (const Case& c : cases) {
        // Without this the matching large picture of the first case would still be there, and the
        // later cases would find it.
        QDir(f.cache.root()).removeRecursively();
        // As a file manager writes it: with transparency, keys through Qt's writer.
        QImage theirs(100, 80, QImage::Format_ARGB32);
        theirs.fill(Qt::transparent);
        if (!c.uri.isEmpty()) {
            theirs.setText("Thumb::URI", c.uri);
            theirs.setText("Thumb::MTime", c.mtime);
        }
        const QString path = f.cache.picturePath(drawing, c.flavour);
        // The folders went with the wipe above, and QImage does not make them when it saves.
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(theirs.save(path, "PNG"));
        EXPECT_EQ(!f.cache.lookup(drawing).isNull(), c.used) << c.name;
    }
}

TEST(ThumbnailCache, AFailureEntryHoldsForTheFileAsItWas)
{
    CacheFolders f;
    const QString drawing = f.drawing("bad.dwg");
    EXPECT_FALSE(f.cache.hasFailure(drawing));
    ASSERT_TRUE(f.cache.storeFailure(drawing));
    EXPECT_TRUE(f.cache.hasFailure(drawing));
    // A failure entry is a PNG with matching keys too, but it must not be handed out as a picture.
    EXPECT_TRUE(f.cache.lookup(drawing).isNull());
    const auto keys = textChunks(f.cache.failurePath(drawing));
    EXPECT_EQ(keys.value("Thumb::URI"), QUrl::fromLocalFile(drawing).toEncoded());
    EXPECT_EQ(modeOf(QFileInfo(f.cache.failurePath(drawing)).path()), 0700);
    // A new version of the drawing is tried again.
    QFile file(drawing);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The time moves back, not forward, so an entry has to match the file's time exactly; being
    // newer than the file is not enough.
    ASSERT_TRUE(file.setFileTime(QFileInfo(drawing).lastModified().addSecs(-60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_FALSE(f.cache.hasFailure(drawing));
}

TEST(ThumbnailCache, WritesAreWholeAndLeaveNoTemporaryFile)
{
    CacheFolders f;
    const QString drawing = f.drawing("c.dwg");
    ASSERT_TRUE(f.cache.store(drawing, picture(QSize(300, 300))));
    ASSERT_TRUE(f.cache.store(drawing, picture(QSize(300, 300), Qt::red)));  // over the old one
    // Hidden is asked for so that a leftover temporary file with a leading dot would show in the
    // list too.
    for (const char* folder : {"normal", "large"})
        EXPECT_EQ(QDir(f.cache.root() + "/" + folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{ThumbnailCache::fileNameOf(drawing)})
            << folder;
    // Row 150 of 300 lands on row 64 of 128, and red there shows that the second store replaced
    // the first.
    EXPECT_EQ(QImage(f.cache.picturePath(drawing, ThumbnailCache::Flavour::Normal)).pixelColor(64, 64),
              QColor(Qt::red));

    // A picture that cannot be put in place (a folder is in its way): false,
    // and no temporary file is left.
    const QString large = f.cache.picturePath(drawing, ThumbnailCache::Flavour::Large);
    QFile::remove(large);
    // Makes a folder with the picture's own name and a file inside it, which a file cannot be
    // renamed over.
    ASSERT_TRUE(writeFixtureFile(large + "/in-the-way"));
    EXPECT_FALSE(f.cache.store(drawing, picture(QSize(300, 300))));
    // The list holds files only, so the folder in the way does not count and an empty list means
    // nothing was left.
    EXPECT_EQ(QDir(f.cache.root() + "/large").entryList(QDir::Files | QDir::Hidden), QStringList());
    // Nothing for a file that is not there.
    EXPECT_FALSE(f.cache.store(f.library.filePath("gone.dwg"), picture(QSize(10, 10))));
    // The keys come from the file's time, so a missing drawing gives no entry to write.
    EXPECT_FALSE(f.cache.storeFailure(f.library.filePath("gone.dwg")));
}
