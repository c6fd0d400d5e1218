#pragma once

// The OpenGL ES 3.0 subset the renderer draws with: OpenGL 3.3 through libepoxy on the desktop,
// WebGL 2 in the browser.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
