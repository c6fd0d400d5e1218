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

// The folder those libraries are looked for in (empty when the executable can't be found).
std::string privateLibraryFolder();

}  // namespace engine
