#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scene/Game.h"

// The game binary's command line.
struct Options {
    bool help = false;
    bool headless = false;
    bool summary = false;
    bool quiet = false;
    bool verbose = false;
    bool vsync = true;
    bool stats = false;
    long frames = -1;
    double seconds = -1.0;
    int runs = 1;  // a headless or bot run stops after this many ended runs
    int windowWidth = 540;
    int windowHeight = 960;
    std::string screenshot;
    std::string script;  // drive the game from this file of UI commands
    GameConfig game;
};

// Fills options from argv; on a bad flag or value returns the message for the user.
std::optional<std::string> parseOptions(int argc, char** argv, Options& options);

const char* usageText();
