// Opens the renderer's showcase scene: ringhop_sdl_demo [--window WxH] [--no-vsync]
// [--frames N] [--seconds S] [--fixed-dt S] [--screenshot FILE] [--stats]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/Engine.h"
#include "platform/render/DemoScene.h"
#include "platform/sdl/RunWindowed.h"

// Reads the options, builds the demo as scene 0 and passes on the exit code of the run.
int main(int argc, char** argv) {
    engine::sdl::WindowOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last fails its test and falls through to the
        // unknown argument branch: a final --frames ends with 64.
        const bool hasValue = i + 1 < argc;
        if (arg == "--window" && hasValue)
            std::sscanf(argv[++i], "%dx%d", &options.width, &options.height);
        else if (arg == "--no-vsync")
            options.vsync = false;
        else if (arg == "--frames" && hasValue)
            options.frames = std::atol(argv[++i]);
        else if (arg == "--seconds" && hasValue)
            options.seconds = std::atof(argv[++i]);
        else if (arg == "--fixed-dt" && hasValue)
            options.fixedDt = std::atof(argv[++i]);
        else if (arg == "--screenshot" && hasValue)
            options.screenshot = argv[++i];
        else if (arg == "--stats")
            options.printStats = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            // Returns before an engine or a window exists.
            return 64;
        }
    }
    engine::Engine engine;
    // Registering stores just the builder; loading index 0 builds the scene, so this has to come
    // first.
    engine.addScene("demo", [](engine::Engine& e) { engine::render::buildDemoScene(e); });
    engine.loadSceneNow(0);
    return engine::sdl::runWindowed(engine, options);
}
