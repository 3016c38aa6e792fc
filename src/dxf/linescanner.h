#pragma once
// Reads a file line by line in large blocks. Lines end at CR LF, LF or CR;
// a last line without an end counts. The view that next() gives stays valid
// until the following call.
#include <QString>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dxf {

class LineScanner {
public:
    static constexpr size_t kBlockSize = 1 << 20;

    explicit LineScanner(size_t blockSize = kBlockSize) : blockSize_(blockSize ? blockSize : 1) {}
    LineScanner(const LineScanner&) = delete;
    LineScanner& operator=(const LineScanner&) = delete;
    ~LineScanner();

    // Opens path; false (and errno set) when it cannot be opened.
    bool open(const QString& path);
    // Reads from memory instead of a file (the bytes must outlive the scanner).
    void openMemory(std::string_view bytes);
    // Goes on reading at a byte offset of the input, taken as a line start;
    // false when the file cannot move there.
    bool seek(long long offset);

    // The next line, without its line end; false at the end of the input.
    bool next(std::string_view& line)
    {
        // Most lines end inside the block: taken here, with a CR LF whole.
        if (!skipLf_ && pos_ != end_) {
            const size_t stop = findLineEnd(pos_);
            if (stop + 1 < end_) {
                line = std::string_view(data_ + pos_, stop - pos_);
                pos_ = stop + (data_[stop] == '\r' && data_[stop + 1] == '\n' ? 2 : 1);
                return true;
            }
        }
        return nextAcrossBlocks(line);
    }
    // True when reading the file failed (as opposed to reaching its end).
    bool failed() const { return failed_; }
    // Size of the open file in bytes (0 in memory).
    long long fileSize() const { return fileSize_; }
    // Byte offset in the input where the line that next() just gave starts.
    long long startOf(std::string_view line) const
    {
        if (line.data() >= data_ && line.data() <= data_ + end_)
            return blockStart_ + (line.data() - data_);
        return carryStart_;
    }

private:
    // next() when the line or its end may reach into the next block.
    bool nextAcrossBlocks(std::string_view& line);
    bool fill();
    // Position of the first CR or LF at or after from, or end_.
    size_t findLineEnd(size_t from) const;

    size_t blockSize_;
    std::FILE* file_ = nullptr;
    std::vector<char> block_;
    const char* data_ = nullptr;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool memory_ = false;
    bool exhausted_ = false;
    bool skipLf_ = false;     // the last line ended with CR: an LF next belongs to it
    bool failed_ = false;
    std::string carry_;       // a line that runs across blocks
    long long carryStart_ = 0; // its offset in the input
    long long blockStart_ = 0; // offset in the input of data_[0]
    long long nextBlockStart_ = 0; // offset of the block that fill() reads next
    long long fileSize_ = 0;
};

// The line without leading and trailing blanks and control characters.
inline std::string_view trimLine(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20)
        --e;
    return s.substr(b, e - b);
}

} // namespace dxf
