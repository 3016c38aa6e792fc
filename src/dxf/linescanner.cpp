#include "dxf/linescanner.h"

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
    file_ = std::fopen(QFile::encodeName(path).constData(), "rb");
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
    return true;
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
        // An LF ends most lines; look for a CR only before it.
        if (!lfKnown_ || nextLf_ < pos_) {
            lfKnown_ = true;
            const void* lf = std::memchr(data_ + pos_, '\n', end_ - pos_);
            nextLf_ = lf ? size_t(static_cast<const char*>(lf) - data_) : end_;
        }
        size_t stop = nextLf_;
        if (const void* cr = std::memchr(data_ + pos_, '\r', stop - pos_))
            stop = size_t(static_cast<const char*>(cr) - data_);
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
