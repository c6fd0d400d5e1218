/*
 * Opens libraries from a folder worked out from the running executable and looks up symbols in
 * them. One mutex guards the table of handles through both the open and the lookup, so two threads
 * can't open the same file twice.
 */
#include "platform/core/PrivateLibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace engine {

std::string privateLibraryFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Two steps up from the file: /opt/game/bin/app gives /opt/game/lib/ringhop.
    return (exe.parent_path().parent_path() / "lib" / "ringhop").string();
}

void* privateLibrarySymbol(const std::string& fileName, const char* symbol, std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, void*> opened;  // never closed: code of theirs may still run
    std::lock_guard lock(mutex);
    // A new name starts as a null handle, and a failed open leaves it null, so the next call tries
    // again.
    void*& handle = opened[fileName];
    if (!handle) {
        const std::string folder = privateLibraryFolder();
        if (folder.empty()) {
            error = "cannot find the game's own folder to load " + fileName + " from";
            return nullptr;
        }
        const std::string path = folder + "/" + fileName;
        // RTLD_NOW makes unresolved functions fail here rather than at their first call.
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            error = "cannot load " + path + ": " + (why ? why : "unknown error") + "; reinstall the game";
            return nullptr;
        }
    }
    ::dlerror();
    void* address = ::dlsym(handle, symbol);
    if (!address) {
        error = fileName + " has no " + symbol + "; reinstall the game";
        return nullptr;
    }
    return address;
}

}  // namespace engine
