#pragma once

namespace engine {
class Engine;
}

struct SceneOptions {
    bool autoplay = false;  // a bot plays through the input state
    bool humanBot = false;  // ... the one with a person's limits instead of the perfect one
};

// Builds the game scene (build index 0, "mainscene"): camera and run controller, tower root,
// ball, safety floor, finisher, opponent ball, sky, birds and the run's HUD.
void buildMainScene(engine::Engine& engine, const SceneOptions& options);
