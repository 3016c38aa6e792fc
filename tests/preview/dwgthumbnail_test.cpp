/*
 * Wraps small pictures in DWG files built in memory and checks that the thumbnail loader gives the
 * picture back pixel for pixel, or returns false for versions, entries and sizes it does not take.
 * The fixture functions make the bytes, and load() hands them over through a QBuffer, so the disk
 * is needed only where the overload taking a path is tested. Each parameter table feeds one test
 * body, and a row's name becomes part of the test's name. The last table checks on its own how the
 * start of the pixels is worked out from a bitmap header.
 */
#include "support/dwgfixture.h"
#include "preview/dwgthumbnail.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using dwgfixture::Entry;
using dwgfixture::makeDib;
using dwgfixture::makeDwg;
using dwgfixture::makePng;

namespace {

// A 5 x 3 picture with a distinct colour in every corner and a black middle.
QImage cornerPicture()
{
    // The width of 5 forces row padding in a bitmap: 5 bytes become 8 at 8 bits, and 15 become 16
    // at 24 bits. A wrong row length, a flipped picture or swapped red and blue moves or changes a
    // corner.
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(4, 0, qRgb(0, 255, 0));
    image.setPixel(0, 2, qRgb(0, 0, 255));
    image.setPixel(4, 2, qRgb(255, 255, 255));
    return image;
}

bool load(const QByteArray& bytes, QImage& out)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return preview::LoadDwgThumbnail(buffer, out);
}

void expectSamePixels(const QImage& expected, const QImage& actual)
{
    // Different sizes end the comparison here, before pixel() is asked for a point outside the
    // image. ASSERT leaves only this helper, so the calling test goes on, marked as failed.
    ASSERT_EQ(expected.size(), actual.size());
    // The mask drops the alpha byte, which can differ between image formats though the colour is
    // the same.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            EXPECT_EQ(expected.pixel(x, y) & 0xFFFFFF, actual.pixel(x, y) & 0xFFFFFF)
                << "at " << x << "," << y;
}

struct Decodes {
    const char* name;
    QByteArray bytes;
};

class PreviewDecodes : public testing::TestWithParam<Decodes> {};

TEST_P(PreviewDecodes, GivesThePictureWithItsOwnSizeAndPixels)
{
    QImage out;
    ASSERT_TRUE(load(GetParam().bytes, out));
    expectSamePixels(cornerPicture(), out);
}

// Entry code 2 goes with a bitmap and 6 with a PNG. The rows cover the colour depths and palette
// lengths as well as several version strings from AC1014 to AC1032. GoogleTest needs row names
// that are unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Entries, PreviewDecodes,
    testing::Values(
        Decodes{"bmp8_full_palette", makeDwg("AC1015", {2, makeDib(cornerPicture(), 8)})},
        Decodes{"bmp8_short_palette", makeDwg("AC1018", {2, makeDib(cornerPicture(), 8, 20)})},
        // No colour table: the pixels start right after the 40-byte header.
        Decodes{"bmp24", makeDwg("AC1021", {2, makeDib(cornerPicture(), 24)})},
        Decodes{"bmp32", makeDwg("AC1018", {2, makeDib(cornerPicture(), 32)})},
        Decodes{"png", makeDwg("AC1032", {6, makePng(cornerPicture())})},
        Decodes{"r14", makeDwg("AC1014", {2, makeDib(cornerPicture(), 8)}, 17)},
        Decodes{"far_seeker", makeDwg("AC1027", {6, makePng(cornerPicture())}, 31904)}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    QByteArray bytes;
};

class PreviewRefused : public testing::TestWithParam<Refused> {};

TEST_P(PreviewRefused, GivesFalse)
{
    QImage out;
    EXPECT_FALSE(load(GetParam().bytes, out));
}

// A picture that loads when wrapped correctly, so a row using it is refused for what the row
// changes around it.
const QByteArray kBmp = makeDib(cornerPicture(), 8);

// A 4-bit bitmap whose header claims 4194311 x 3 pixels, with 12 bytes of them.
QByteArray wideDib()
{
    // Starts from a real 40-byte header and overwrites the width at offset 4, the bit count at 14
    // and the number of colours at 32. Sixteen colours take 64 bytes. One row of 4194311 pixels at
    // 4 bits needs 2097156 bytes after padding, so three rows would need 6291468 where 12 follow.
    QByteArray dib = makeDib(cornerPicture(), 24).left(40);
    qToLittleEndian<qint32>(4194311, dib.data() + 4);
    qToLittleEndian<qint16>(4, dib.data() + 14);
    qToLittleEndian<qint32>(16, dib.data() + 32);
    return dib + QByteArray(64 + 12, '\0');
}

// In pixels_past_data the cut leaves the 40-byte header, a colour table of 256 * 4 = 1024 bytes
// and 10 bytes of pixels, while three padded rows of 8 need 24. The large PNG is a well-formed
// picture, refused for its 3000 * 2000 = 6000000 pixels.
INSTANTIATE_TEST_SUITE_P(
    Files, PreviewRefused,
    testing::Values(
        Refused{"r13", makeDwg("AC1012", {2, kBmp})},
        Refused{"r11", makeDwg("AC1009", {2, kBmp})},
        Refused{"digits_not_a_number", makeDwg("AC1.40", {2, kBmp})},
        Refused{"letters_in_digits", makeDwg("AC10A5", {2, kBmp})},
        Refused{"metafile_entry", makeDwg("AC1015", {3, kBmp})},
        Refused{"header_only_directory", makeDwg("AC1015", {0, kBmp})},
        Refused{"end_sentinel_byte", makeDwg("AC1015", {0xA8, kBmp})},
        Refused{"data_past_end", makeDwg("AC1015", {2, kBmp, 0, 1})},
        Refused{"start_past_end", makeDwg("AC1015", {2, kBmp, 1 << 30, 0})},
        Refused{"negative_start", makeDwg("AC1015", {2, kBmp, -(1 << 30), 0})},
        Refused{"negative_size", makeDwg("AC1015", {2, kBmp, 0, -int(kBmp.size()) - 5})},
        Refused{"zero_size", makeDwg("AC1015", {2, kBmp, 0, -int(kBmp.size())})},
        Refused{"bmp_garbage", makeDwg("AC1015", {2, QByteArray(200, 'x')})},
        Refused{"png_garbage", makeDwg("AC1032", {6, QByteArray(200, 'x')})},
        Refused{"png_as_bmp", makeDwg("AC1032", {2, makePng(cornerPicture())})},
        Refused{"directory_past_end", makeDwg("AC1015", {2, kBmp}).left(0x80 + 30)},
        Refused{"seeker_past_end", makeDwg("AC1015", {2, kBmp}).left(17)},
        // A header that announces far more pixels than the entry holds.
        Refused{"pixels_past_data", makeDwg("AC1015", {2, makeDib(cornerPicture(), 8).left(40 + 1024 + 10)})},
        Refused{"wide_header_tiny_data", makeDwg("AC1015", {2, wideDib()})},
        Refused{"png_too_many_pixels", makeDwg("AC1032", {6, makePng(QImage(3000, 2000, QImage::Format_Mono))})},
        Refused{"shorter_than_six_bytes", QByteArray("AC101")},
        Refused{"empty", QByteArray()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewFile, ReadsFromThePathAndRefusesWhatCannotBeOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("valve.dwg"));
    ASSERT_TRUE(dwgfixture::writeFile(path, makeDwg("AC1015", {2, kBmp})));
    QImage out;
    EXPECT_TRUE(preview::LoadDwgThumbnail(path, out));
    EXPECT_EQ(out.size(), QSize(5, 3));
    EXPECT_FALSE(preview::LoadDwgThumbnail(dir.filePath(QStringLiteral("missing.dwg")), out));
    // A folder exists but cannot be read as a file, so it is refused like a missing path.
    EXPECT_FALSE(preview::LoadDwgThumbnail(dir.path(), out));
}

// The expected offset counts from the start of a BMP file, so it includes the 14-byte file header
// that dib itself does not contain.
struct Offset {
    const char* name;
    QByteArray dib;
    quint32 expected;
};

QByteArray infoHeader(quint32 size, quint16 bits, quint32 compression, quint32 used)
{
    // The buffer has at least 40 bytes whatever size is claimed, so the write at offset 32 stays
    // inside it. The 4096 zero bytes stand for palette and pixels.
    QByteArray h(qMax<quint32>(size, 40), '\0');
    qToLittleEndian<quint32>(size, h.data());
    qToLittleEndian<quint16>(bits, h.data() + 14);
    qToLittleEndian<quint32>(compression, h.data() + 16);
    qToLittleEndian<quint32>(used, h.data() + 32);
    return h + QByteArray(4096, '\0');
}

QByteArray coreHeader(quint16 bits)
{
    // The older 12-byte header keeps its bit count at offset 10, and its colours take 3 bytes each
    // instead of 4.
    QByteArray h(12, '\0');
    qToLittleEndian<quint32>(12, h.data());
    qToLittleEndian<quint16>(bits, h.data() + 10);
    return h + QByteArray(4096, '\0');
}

class PixelOffset : public testing::TestWithParam<Offset> {};

TEST_P(PixelOffset, FollowsTheHeaderAndColourTable)
{
    EXPECT_EQ(preview::bitmapPixelOffset(GetParam().dib), GetParam().expected);
}

// A full 8-bit palette gives 14 + 40 + 256 * 4 = 1078. Bit fields add three 4-byte masks after a
// 40-byte header, 54 + 12 = 66, but lie inside the 124-byte one. The core palette takes 256 * 3 =
// 768. For palette_beyond_data, 0x40000000 * 4 is 2^32, which wraps to 0 in 32 bits; the expected
// result is the end of the data. Data too short for a header gives 1078.
INSTANTIATE_TEST_SUITE_P(
    Headers, PixelOffset,
    testing::Values(Offset{"bits8_full", infoHeader(40, 8, 0, 0), 1078},
                    Offset{"bits8_used16", infoHeader(40, 8, 0, 16), 14 + 40 + 64},
                    Offset{"bits4", infoHeader(40, 4, 0, 0), 14 + 40 + 64},
                    Offset{"bits24", infoHeader(40, 24, 0, 0), 54},
                    Offset{"bits32", infoHeader(40, 32, 0, 0), 54},
                    Offset{"bits32_bitfields", infoHeader(40, 32, 3, 0), 66},
                    Offset{"v5_header", infoHeader(124, 32, 3, 0), 14 + 124},
                    Offset{"core_bits8", coreHeader(8), 14 + 12 + 768},
                    Offset{"palette_beyond_data", infoHeader(40, 8, 0, 0x40000000), 14 + 40 + 4096},
                    Offset{"too_short", QByteArray(3, '\0'), 1078}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
