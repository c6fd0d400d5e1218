#pragma once

// The OpenGL ES 3.0 subset the renderer draws with: OpenGL 3.3 through libepoxy on the desktop,
// WebGL 2 in the browser. Multisampled textures are the one thing past that subset, and only the
// desktop has them.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#define RINGHOP_GL_MULTISAMPLE_TEXTURES 0
#else
#include <epoxy/gl.h>
#define RINGHOP_GL_MULTISAMPLE_TEXTURES 1
#endif
