/*
 * Hands the address to SDL and logs SDL's error text when that fails.
 */
#include "platform/sdl/OpenUrl.h"

#include <SDL.h>

#include "platform/core/Log.h"

namespace engine::sdl {

bool openUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    Log::error("could not open " + url + ": " + SDL_GetError());
    return false;
}

}  // namespace engine::sdl
