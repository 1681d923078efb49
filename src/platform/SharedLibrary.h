#pragma once
// A shared object loaded into this process (dlopen). Loaded on its absolute
// path, so the library search path never picks another file of that name, and
// with RTLD_LOCAL, so its symbols do not stand in for anyone else's.
#include <string>

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary() { Close(); }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads `path` (made absolute first); false with `Error()` set when it
    // cannot be loaded. Closes what was loaded before.
    bool Open(const std::string& path);
    // The exported symbol, or null.
    void* Symbol(const char* name) const;
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    // The loader's own text of the last failure.
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// The absolute form of `path` (relative ones against the working folder).
std::string AbsolutePath(const std::string& path);
