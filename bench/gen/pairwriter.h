/*
 * Formats DXF pairs into a string and passes it to a device in pieces of about 1 MiB. The typed
 * calls convert their value without regard to locale and end in text(), which checks the buffer
 * after a complete pair. finish() must come last, as no destructor writes the remainder.
 */
#pragma once
// DXF group pairs written through a buffer that goes to the file in large
// pieces: the code right-aligned in three columns, then the value.
#include <QIODevice>

#include <cctype>
#include <charconv>
#include <string>
#include <string_view>

namespace benchgen {

class PairWriter {
public:
    // Only a reference is kept, so the device must already be open and must outlive the writer.
    PairWriter(QIODevice& file, bool crlf) : file_(file), eol_(crlf ? "\r\n" : "\n") {}

    void code(int c)
    {
        char digits[12];
        const auto r = std::to_chars(digits, digits + sizeof digits, c);
        const size_t n = size_t(r.ptr - digits);
        if (n < 3)
            buffer_.append(3 - n, ' ');
        buffer_.append(digits, n);
        buffer_ += eol_;
    }
    void text(int c, std::string_view value)
    {
        code(c);
        buffer_ += value;
        buffer_ += eol_;
        flushIfFull();
    }
    void integer(int c, long long value)
    {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, value);
        text(c, std::string_view(digits, size_t(r.ptr - digits)));
    }
    // Six decimals, never an exponent: 1.5 becomes 1.500000.
    void number(int c, double value)
    {
        char digits[32];
        const auto r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
        text(c, std::string_view(digits, size_t(r.ptr - digits)));
    }
    // Code 11 yields the pairs 11, 21 and 31.
    void point(int c, double x, double y, double z = 0)
    {
        number(c, x);
        number(c + 10, y);
        number(c + 20, z);
    }
    void hex(int c, unsigned long long value)
    {
        char digits[20];
        const auto r = std::to_chars(digits, digits + sizeof digits, value, 16);
        for (char* p = digits; p < r.ptr; ++p)
            *p = char(std::toupper(*p));
        text(c, std::string_view(digits, size_t(r.ptr - digits)));
    }

    bool finish()
    {
        write();
        return ok_;
    }
    // Counts bytes still in the buffer too, so the size is current without a flush.
    long long written() const { return written_ + qint64(buffer_.size()); }

private:
    void flushIfFull()
    {
        if (buffer_.size() >= (1u << 20))
            write();
    }
    void write()
    {
        // A short write counts as failure, and ok_ never returns to true.
        if (file_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
            ok_ = false;
        written_ += qint64(buffer_.size());
        buffer_.clear();
    }

    QIODevice& file_;
    std::string eol_;
    std::string buffer_;
    long long written_ = 0;
    bool ok_ = true;
};

} // namespace benchgen
