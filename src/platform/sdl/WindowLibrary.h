#pragma once

#include <string>

#include "platform/sdl/RunWindowed.h"

namespace engine::sdl {

// The window, its GL context, sound and events live in a library of the game's own
// (libringhop-window.so) with SDL and the GL loader, opened only when a window is asked for:
// those two bring some fifty libraries of the system's, which would add about ten milliseconds
// to every headless launch. The library uses the engine of the executable that opens it.
struct WindowLibrary {
    int version;  // kWindowLibraryVersion of the build that made it
    int (*runWindowed)(Engine& engine, const WindowOptions& options, FrameStats* stats);
    bool (*openUrl)(const std::string& url);
};
constexpr int kWindowLibraryVersion = 1;
constexpr const char* kWindowLibraryFile = "libringhop-window.so";
constexpr const char* kWindowLibrarySymbol = "ringhop_window_library";

}  // namespace engine::sdl
