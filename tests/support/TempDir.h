#pragma once
// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes away.
#include <cstdint>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path of `name` inside the folder.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Writes `bytes` to `name` inside the folder and answers its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // Reads the whole file; empty when it does not exist.
    static std::string Read(const std::string& path);
    // The file's size in bytes; 0 when it does not exist.
    static std::uintmax_t Size(const std::string& path);
    // The permission bits of the file (through a link); 0 when it does not exist.
    static unsigned Mode(const std::string& path);

private:
    std::string path_;
};

// The process's umask set for the lifetime of the object, then put back.
class ScopedUmask {
public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    unsigned old_;
};
