#pragma once
// An array that grows in chunks, so that records are never moved while a file
// is read; moveInto() hands them to a store array of exactly their count, one
// chunk at a time, so that the memory of both is not held at once. append()
// takes the chunks of another array as they are: a chunk may then hold fewer
// records than kChunk, so records are reached only from the back.
#include <memory>
#include <vector>

namespace dxf {

template <class T>
class Staging {
public:
    static constexpr size_t kChunk = 2048;

    T& emplace_back()
    {
        if (chunks_.empty() || chunks_.back()->size() == kChunk) {
            chunks_.push_back(std::make_unique<std::vector<T>>());
            chunks_.back()->reserve(kChunk);
        }
        ++size_;
        return chunks_.back()->emplace_back();
    }

    void pop_back()
    {
        chunks_.back()->pop_back();
        --size_;
        if (chunks_.back()->empty())
            chunks_.pop_back();
    }

    T& back() { return chunks_.back()->back(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Takes the records of other after its own (other is left empty).
    void append(Staging&& other)
    {
        for (auto& chunk : other.chunks_)
            chunks_.push_back(std::move(chunk));
        size_ += other.size_;
        other.chunks_.clear();
        other.size_ = 0;
    }

    // Calls f(record) for every record, in order.
    template <class F>
    void forEach(F&& f)
    {
        for (auto& chunk : chunks_)
            for (T& record : *chunk)
                f(record);
    }

    // Appends every record to out and empties this array.
    void moveInto(std::vector<T>& out)
    {
        out.reserve(out.size() + size_);
        for (auto& chunk : chunks_) {
            for (T& record : *chunk)
                out.push_back(std::move(record));
            chunk.reset();
        }
        chunks_.clear();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<std::vector<T>>> chunks_;
    size_t size_ = 0;
};

} // namespace dxf
