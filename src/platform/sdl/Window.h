#pragma once

#include <memory>
#include <string>

#include <SDL.h>
#include <glm/glm.hpp>

namespace engine::sdl {

// The SDL window with its OpenGL 3.3 core context.
class Window {
public:
    // Null, with the reason in `error`, when no window or context can be made.
    static std::unique_ptr<Window> open(int width, int height, bool vsync, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    glm::ivec2 size() const;          // in window coordinates (what mouse events use)
    glm::ivec2 drawableSize() const;  // in pixels (larger on high-density screens)
    void toggleFullscreen();
    void swap() { SDL_GL_SwapWindow(window_); }

private:
    Window(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}

    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace engine::sdl
