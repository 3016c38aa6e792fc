#include "dxf/linescanner.h"
#include "platform/filenames.h"

#include <QFile>

#include <cstring>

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
    lfKnown_ = false;
    crKnown_ = false;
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
    pos_ = 0;
    end_ = got;
    lfKnown_ = false;
    crKnown_ = false;
    return true;
}

size_t LineScanner::find(char c) const
{
    const void* at = std::memchr(data_ + pos_, c, end_ - pos_);
    return at ? size_t(static_cast<const char*>(at) - data_) : end_;
}

bool LineScanner::next(std::string_view& line)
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
        if (skipLf_) {
            skipLf_ = false;
            if (data_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        // The next LF and the next CR are each searched for once and kept
        // until the scan passes them, so every byte is looked at once.
        if (!lfKnown_ || nextLf_ < pos_) {
            lfKnown_ = true;
            nextLf_ = find('\n');
        }
        if (!crKnown_ || nextCr_ < pos_) {
            crKnown_ = true;
            nextCr_ = find('\r');
        }
        const size_t stop = nextLf_ < nextCr_ ? nextLf_ : nextCr_;
        if (stop == end_) {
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
