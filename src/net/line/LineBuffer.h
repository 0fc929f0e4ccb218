#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace corvex::net {

// The bytes a line-mode socket has received and not yet handed out. Reads take bytes from
// the front; new bytes are added at the back.
class LineBuffer {
public:
    std::size_t Count() const { return end_ - begin_; }
    std::string_view View() const { return {storage_.data() + begin_, Count()}; }

    // Room for n more bytes behind the held ones; Commit then adds those that were written.
    char* Reserve(std::size_t n);
    void Commit(std::size_t n);
    // Replaces everything from position keep on with bytes.
    void ReplaceFrom(std::size_t keep, std::string_view bytes);
    // Copies up to size bytes from the front to out and removes them; returns the count.
    std::size_t Take(void* out, std::size_t size);
    void Drop(std::size_t n);
    // Position of the first complete occurrence of pattern at or after from, or npos.
    std::size_t Find(std::string_view pattern, std::size_t from) const;
    // Gives the storage back.
    void Release();

private:
    std::vector<char> storage_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

} // namespace corvex::net
