# The web build's dependencies, configured with Emscripten's toolchain (make web). Debian has no
# wasm packages, so the header-only libraries come from the host's /usr/include (their headers
# alone, linked into a folder of their own so that no other host header is seen), and Bullet's
# collision library is compiled from Debian's source package, which scripts/setup-web unpacks
# under build/web-deps.

set(RINGHOP_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps" CACHE PATH "Where scripts/setup-web put Bullet's source")
set(host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${host_headers}")
foreach(entry "glm:libglm-dev" "nlohmann:nlohmann-json3-dev" "CLI:libcli11-dev" "stb:libstb-dev")
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 folder)
  list(GET entry 1 package)
  if(NOT IS_DIRECTORY "/usr/include/${folder}")
    message(FATAL_ERROR "/usr/include/${folder} is missing; install Debian's ${package} (scripts/setup-web does)")
  endif()
  file(CREATE_LINK "/usr/include/${folder}" "${host_headers}/${folder}" SYMBOLIC)
endforeach()

add_library(ringhop_host_headers INTERFACE)
target_include_directories(ringhop_host_headers SYSTEM INTERFACE "${host_headers}")
add_library(glm::glm ALIAS ringhop_host_headers)
add_library(nlohmann_json::nlohmann_json ALIAS ringhop_host_headers)
add_library(CLI11::CLI11 ALIAS ringhop_host_headers)
add_library(ringhop_stb INTERFACE)
target_include_directories(ringhop_stb SYSTEM INTERFACE "${host_headers}/stb")

# A build without threads: the libraries that would link them link nothing.
add_library(Threads::Threads INTERFACE IMPORTED)

set(bullet_src "${RINGHOP_WEB_DEPS}/bullet/src")
if(NOT IS_DIRECTORY "${bullet_src}/BulletCollision")
  message(FATAL_ERROR "Bullet's source is not in ${RINGHOP_WEB_DEPS}/bullet; run scripts/setup-web first")
endif()
file(GLOB_RECURSE bullet_sources "${bullet_src}/BulletCollision/*.cpp" "${bullet_src}/LinearMath/*.cpp")
add_library(ringhop_bullet_wasm STATIC ${bullet_sources})
target_include_directories(ringhop_bullet_wasm SYSTEM PUBLIC "${bullet_src}")
# Bullet is not ours to tidy; its warnings say nothing about the game.
target_compile_options(ringhop_bullet_wasm PRIVATE -w)
add_library(ringhop_bullet INTERFACE)
target_link_libraries(ringhop_bullet INTERFACE ringhop_bullet_wasm)

# Exceptions are part of the game's error handling (nlohmann's parse errors, CLI11's), so they
# are on at compile and link time.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# This libc++ has coroutines only under std::experimental (src/platform/core/Routine.h takes them
# from there), and clang 14 warns that it will drop them in its next release.
add_compile_options(-Wno-deprecated-experimental-coroutine)
