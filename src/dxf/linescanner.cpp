/*
 * Hands out lines as views into the current block where it can; a line that runs past the block's
 * end is gathered in carry_ instead. The inline next() takes lines that end well inside the block
 * and leaves the rest to nextAcrossBlocks(), which calls fill() whenever pos_ reaches end_. Memory
 * input acts as one block that fill() never replaces, so both sources share the same scanning.
 */
#include "dxf/linescanner.h"
#include "platform/filenames.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dxf {

LineScanner::~LineScanner()
{
    if (file_)
        std::fclose(file_);
}

bool LineScanner::open(const QString& path)
{
    file_ = std::fopen(platform::fileNameToBytes(path).constData(), "rb");
    if (!file_)
        return false;
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        fileSize_ = std::ftell(file_);
        std::rewind(file_);
    }
    // ftell gives -1 on failure: the size then reads as 0, and the file is scanned all the same.
    if (fileSize_ < 0)
        fileSize_ = 0;
    block_.resize(blockSize_);
    data_ = block_.data();
    return true;
}

void LineScanner::openMemory(std::string_view bytes)
{
    memory_ = true;
    data_ = bytes.data();
    pos_ = 0;
    end_ = bytes.size();
}

bool LineScanner::seek(long long offset)
{
    // The offset counts as a line start, so an LF found there is an empty line, not the tail of an
    // earlier CR.
    skipLf_ = false;
    carry_.clear();
    if (memory_) {
        pos_ = size_t(std::clamp<long long>(offset, 0, (long long)end_));
        exhausted_ = false;
        return true;
    }
    if (!file_ || offset < 0 || std::fseek(file_, long(offset), SEEK_SET) != 0)
        return false;
    exhausted_ = false;
    blockStart_ = offset;
    pos_ = end_ = 0;
    nextBlockStart_ = offset;
    return true;
}

bool LineScanner::fill()
{
    if (memory_ || exhausted_ || !file_) {
        exhausted_ = true;
        return false;
    }
    const size_t got = std::fread(block_.data(), 1, block_.size(), file_);
    if (got == 0) {
        failed_ = std::ferror(file_) != 0;
        exhausted_ = true;
        return false;
    }
    // Moved only once bytes have arrived, so that startOf() keeps matching what data_ holds.
    blockStart_ = nextBlockStart_;
    nextBlockStart_ += (long long)got;
    pos_ = 0;
    end_ = got;
    return true;
}

size_t LineScanner::findLineEnd(size_t from) const
{
    const char* p = data_ + from;
    const char* const end = data_ + end_;
#if defined(__SSE2__)
    // Sixteen bytes at a time, never past the end: the lines of a DXF file
    // are short, so the end is mostly in the first sixteen.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned ends = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
        // Bit i stands for p[i], so the trailing zeros count the bytes before the first line end:
        // "10\r\n" sets bits 2 and 3 and gives 2.
        if (ends)
            return size_t(p - data_) + size_t(__builtin_ctz(ends));
        p += 16;
    }
#endif
    for (; p != end; ++p)
        if (*p == '\n' || *p == '\r')
            return size_t(p - data_);
    return end_;
}

bool LineScanner::nextAcrossBlocks(std::string_view& line)
{
    carry_.clear();
    bool carrying = false;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            if (!carrying)
                return false;
            line = carry_;
            return true;
        }
        // With blocks of 4 bytes, "abc\r" gives "abc" and sets skipLf_; the "\n" opening the next
        // block is then dropped here instead of giving an empty line.
        if (skipLf_) {
            skipLf_ = false;
            if (data_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        const size_t stop = findLineEnd(pos_);
        if (stop == end_) {
            if (!carrying)
                carryStart_ = blockStart_ + (long long)pos_;
            // Copied now, because the next fill() overwrites the block.
            carry_.append(data_ + pos_, end_ - pos_);
            carrying = true;
            pos_ = end_;
            continue;
        }
        const std::string_view piece(data_ + pos_, stop - pos_);
        skipLf_ = data_[stop] == '\r';
        pos_ = stop + 1;
        if (carrying) {
            carry_.append(piece);
            line = carry_;
        } else {
            line = piece;
        }
        return true;
    }
}

} // namespace dxf
