// A file of given bytes in the system's temporary directory, removed on
// destruction.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace fx {

// A new, empty directory under the system's temporary directory, named
// prefix and a random number.
inline std::filesystem::path make_temp_dir(const std::string& prefix) {
    // Static, so the generator is seeded once and later calls draw further numbers from it.
    static std::mt19937_64 rng{std::random_device{}()};
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path dir = tmp / (prefix + std::to_string(rng()));
        std::error_code ec;
        // False without an error means the name is already taken; that and a real error both lead
        // to another number.
        if (std::filesystem::create_directory(dir, ec)) return dir;
    }
    throw std::runtime_error("cannot create a directory in " + tmp.string());
}

class TempFile {
  public:
    explicit TempFile(const std::string& bytes) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "brennik-unit-XXXXXX").string();
        // Overwrites the six X's in place, so tmpl holds the file's real name only after this
        // call.
        int fd = mkstemp(tmpl.data());
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        path_ = tmpl;
        std::FILE* f = fdopen(fd, "wb");
        // Buffered bytes may reach the disk only in fclose, so its result is checked too.
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fclose(f) != 0)
            throw std::runtime_error("cannot write " + path_);
    }
    ~TempFile() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove(path_, ec);
    }
    // A copy would remove the same file a second time, while the other object still names it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

} // namespace fx
