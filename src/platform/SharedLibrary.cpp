/*
 * Loads shared objects through dlopen on their absolute path and keeps the loader's failure text;
 * Open drops any earlier handle first, and Close nulls the handle so a repeated Close does
 * nothing.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

std::string AbsolutePath(const std::string& path)
{
    // Empty or already absolute paths pass unchanged, as does a relative one when getcwd fails.
    if (path.empty() || path[0] == '/')
        return path;
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof(folder)) == nullptr)
        return path;
    return std::string(folder) + "/" + path;
}

bool SharedLibrary::Open(const std::string& path)
{
    Close();
    error_.clear();
    // A name without a slash would be searched for along the library path.
    handle_ = dlopen(AbsolutePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error_ = why != nullptr ? why : "cannot load";
        return false;
    }
    return true;
}

void* SharedLibrary::Symbol(const char* name) const
{
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void SharedLibrary::Close()
{
    if (handle_ != nullptr)
        dlclose(handle_);
    handle_ = nullptr;
}
