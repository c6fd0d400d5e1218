#pragma once

#include <string>

namespace engine {

// A shared library of the game's own, opened from lib/ringhop beside the folder that holds the
// executable (as installed under a prefix and as the build lays it out), never from a path the
// environment or a file names. Parts with heavy dependencies live in one, so that a run that
// never needs them does not load them: a headless run starts in a few milliseconds.
//
// Returns the address of `symbol` in the library `fileName`, opened once and kept for the life
// of the process; nothing, with `error` saying why, when the library or its symbol is missing.
void* privateLibrarySymbol(const std::string& fileName, const char* symbol, std::string& error);

// What such a library hands out: `symbol` names a function that returns its entry, a T whose
// `version` must be `version` (a library of another build is not taken). Nothing, with `error`
// saying why, otherwise.
template <class T>
const T* privateLibraryEntry(const std::string& fileName, const char* symbol, int version, std::string& error) {
    void* address = privateLibrarySymbol(fileName, symbol, error);
    if (!address) return nullptr;
    const T* entry = reinterpret_cast<const T* (*)()>(address)();
    if (!entry || entry->version != version) {
        error = fileName + " is from another build of the game; reinstall the game";
        return nullptr;
    }
    return entry;
}

// The folder those libraries are looked for in (empty when the executable can't be found).
std::string privateLibraryFolder();

}  // namespace engine
