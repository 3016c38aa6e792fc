// The line scanner against a plain reference split: every kind of line end,
// lines that cross block boundaries at every offset, a CR at the end of one
// block with its LF at the start of the next, long lines and a last line
// without an end, read from memory and from files in blocks of many sizes.
#include "dxf/linescanner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lines end at CR LF, LF or CR; a last line without an end counts.
std::vector<std::string> referenceLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

// Offsets where the reference lines start.
std::vector<long long> referenceStarts(const std::string& text)
{
    std::vector<long long> starts;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!open) {
            starts.push_back((long long)i);
            open = true;
        }
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
    }
    return starts;
}

std::vector<std::string> scan(dxf::LineScanner& scanner)
{
    std::vector<std::string> lines;
    std::string_view line;
    while (scanner.next(line))
        lines.emplace_back(line);
    return lines;
}

std::vector<std::string> texts()
{
    std::vector<std::string> out = {
        "",
        "\n",
        "\r",
        "\r\n",
        "\n\r",
        "a",
        "  0\nSECTION\n  2\nENTITIES\n",
        "  0\r\nLINE\r\n 10\r\n1.5\r\n",
        "  0\rLINE\r 10\r1.5\r",
        "mixed\r\nends\rand\nmore\r\r\n\n\rlast",
        "\r\n\r\n\r\n",
        "\r\r\r\n\n\n",
    };
    // Long lines around the sixteen bytes looked at together.
    for (size_t n : {15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
        out.push_back(std::string(n, 'x') + "\n" + std::string(n, 'y') + "\r\n" + std::string(n, 'z'));
        out.push_back(std::string(n, 'x') + "\r" + std::string(n, 'y'));
    }
    // A drawing-like text with every line end, long enough for many blocks.
    std::string big;
    const char* ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < 300; ++i)
        big += std::to_string(i) + std::string(size_t(i % 23), ' ') + ends[i % 3];
    out.push_back(big);
    return out;
}

// Writes text as the whole file at path.
bool writeText(const QString& path, const std::string& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

TEST(LineScanner, MemoryGivesTheReferenceLines)
{
    for (const std::string& text : texts()) {
        dxf::LineScanner scanner;
        scanner.openMemory(text);
        EXPECT_EQ(scan(scanner), referenceLines(text)) << text;
        EXPECT_FALSE(scanner.failed());
    }
}

TEST(LineScanner, FilesInBlocksOfAnySizeGiveTheReferenceLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lines.dxf"));
    for (const std::string& text : texts()) {
        ASSERT_TRUE(writeText(path, text));
        const std::vector<std::string> expected = referenceLines(text);
        for (size_t block : {1u, 2u, 3u, 5u, 7u, 15u, 16u, 17u, 64u, 1u << 20}) {
            dxf::LineScanner scanner(block);
            ASSERT_TRUE(scanner.open(path));
            EXPECT_EQ(scan(scanner), expected) << "block " << block << ": " << text;
            EXPECT_FALSE(scanner.failed());
            EXPECT_EQ(scanner.fileSize(), (long long)text.size());
        }
    }
}

// Where each line starts, and reading on from any line start: from memory
// and from files in small blocks (lines carried across blocks included).
TEST(LineScanner, LinesKnowTheirStartAndReadingGoesOnFromAnyStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lines.dxf"));
    for (const std::string& text : texts()) {
        ASSERT_TRUE(writeText(path, text));
        const std::vector<std::string> lines = referenceLines(text);
        const std::vector<long long> starts = referenceStarts(text);
        ASSERT_EQ(lines.size(), starts.size()) << text;
        for (size_t block : {0u, 1u, 3u, 16u, 64u}) {
            for (size_t first = 0; first < starts.size(); first += 1 + starts.size() / 7) {
                dxf::LineScanner scanner(block ? block : 1);
                if (block == 0)
                    scanner.openMemory(text);
                else
                    ASSERT_TRUE(scanner.open(path));
                ASSERT_TRUE(scanner.seek(starts[first]));
                std::string_view line;
                for (size_t i = first; i < lines.size(); ++i) {
                    ASSERT_TRUE(scanner.next(line)) << text;
                    EXPECT_EQ(lines[i], line) << "block " << block << ": " << text;
                    EXPECT_EQ(starts[i], scanner.startOf(line)) << "block " << block << ": " << text;
                }
                EXPECT_FALSE(scanner.next(line));
            }
        }
    }
}

} // namespace
