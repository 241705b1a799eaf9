// A text output file written through its own buffer, every write checked.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace torvell {

// Copies s to p and returns the end, for text composed in reserved room.
inline char* append(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

class OutFile {
  public:
    OutFile() = default;
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    OutFile(OutFile&& other) noexcept;
    OutFile& operator=(OutFile&& other) noexcept;
    // Pending text is written, unchecked, as a process exit would.
    ~OutFile();

    // Opens `name` with `mode`; false when it cannot be opened.
    bool open(const std::string& name, const char* mode);
    bool is_open() const { return f_ != nullptr; }

    // Room for n bytes (n at most kBuf) at the returned pointer; commit()
    // the end of what was written there.
    char* reserve(std::size_t n) {
        if (static_cast<std::size_t>(kBuf - len_) < n) drain();
        return buf_.get() + len_;
    }
    void commit(char* end) { len_ = static_cast<std::size_t>(end - buf_.get()); }
    void put(std::string_view s);

    // Hands all pending text to the system. A failed write ends the run
    // with "Error writing output file NAME".
    void flush();
    // Flushes and closes, checked the same way.
    void close();

    static constexpr std::size_t kBuf = 256 * 1024;

  private:
    void drain();
    void release() noexcept;

    std::FILE* f_ = nullptr;
    std::string name_;
    std::unique_ptr<char[]> buf_;
    std::size_t len_ = 0;
};

} // namespace torvell
