// A file of given bytes in the system's temporary directory, removed on
// destruction.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fx {

class TempFile {
  public:
    explicit TempFile(const std::string& bytes) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "brennik-unit-XXXXXX").string();
        int fd = mkstemp(tmpl.data());
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        path_ = tmpl;
        std::FILE* f = fdopen(fd, "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fclose(f) != 0)
            throw std::runtime_error("cannot write " + path_);
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

} // namespace fx
