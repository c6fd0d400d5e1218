// The entry of libringhop-window.so.
#include "platform/sdl/WindowLibrary.h"

#include "platform/sdl/OpenUrl.h"

namespace {

int runWindowed(engine::Engine& engine, const engine::sdl::WindowOptions& options, engine::sdl::FrameStats* stats) {
    return engine::sdl::runWindowed(engine, options, stats);
}

}  // namespace

// C linkage keeps the exported name unmangled, so a lookup by kWindowLibrarySymbol finds it. The
// table is static: the caller doesn't free it, and must not use it after unloading the library.
extern "C" __attribute__((visibility("default"))) const engine::sdl::WindowLibrary* ringhop_window_library() {
    static const engine::sdl::WindowLibrary library{engine::sdl::kWindowLibraryVersion, &runWindowed,
                                                    &engine::sdl::openUrl};
    return &library;
}
