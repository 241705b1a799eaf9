// Buffered, checked text output.
#include "torvell/outfile.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "torvell/abort.h"

namespace torvell {

// The source is left closed and empty, so its destructor does nothing; its buffer goes along, and
// a later open() allocates a new one.
OutFile::OutFile(OutFile&& other) noexcept
    : f_(std::exchange(other.f_, nullptr)), name_(std::move(other.name_)),
      buf_(std::move(other.buf_)), len_(std::exchange(other.len_, 0)) {}

OutFile& OutFile::operator=(OutFile&& other) noexcept {
    if (this != &other) {
        release();
        f_ = std::exchange(other.f_, nullptr);
        name_ = std::move(other.name_);
        buf_ = std::move(other.buf_);
        len_ = std::exchange(other.len_, 0);
    }
    return *this;
}

OutFile::~OutFile() {
    release();
}

// Errors are ignored here: abortmsg throws, which a noexcept function or a destructor must not let
// out.
void OutFile::release() noexcept {
    if (f_ == nullptr) return;
    if (len_ > 0) (void)std::fwrite(buf_.get(), 1, len_, f_);
    (void)std::fclose(f_);
    f_ = nullptr;
    len_ = 0;
}

bool OutFile::open(const std::string& name, const char* mode) {
    release();
    f_ = std::fopen(name.c_str(), mode);
    if (f_ == nullptr) return false;
    // The buffer here does the batching; the stream passes writes through.
    std::setvbuf(f_, nullptr, _IONBF, 0);
    name_ = name;
    if (!buf_) buf_ = std::make_unique_for_overwrite<char[]>(kBuf);
    len_ = 0;
    return true;
}

void OutFile::put(std::string_view s) {
    while (!s.empty()) {
        // Drains only when more text meets a full buffer: with 10 bytes free, 25 bytes go in as
        // 10, a drain, then 15.
        if (len_ == kBuf) drain();
        std::size_t n = std::min(s.size(), kBuf - len_);
        std::memcpy(buf_.get() + len_, s.data(), n);
        len_ += n;
        s.remove_prefix(n);
    }
}

void OutFile::drain() {
    if (len_ == 0) return;
    std::size_t n = len_;
    // Emptied before the write, so that when abortmsg throws, the destructor does not write the
    // same bytes again.
    len_ = 0;
    if (std::fwrite(buf_.get(), 1, n, f_) != n) abortmsg("Error writing output file " + name_, 1);
}

void OutFile::flush() {
    drain();
    if (std::fflush(f_) != 0) abortmsg("Error writing output file " + name_, 1);
}

void OutFile::close() {
    if (f_ == nullptr) return;
    flush();
    // Cleared before fclose, which ends the stream even on failure, so release() cannot close it
    // twice.
    std::FILE* f = std::exchange(f_, nullptr);
    if (std::fclose(f) != 0) abortmsg("Error writing output file " + name_, 1);
}

} // namespace torvell
