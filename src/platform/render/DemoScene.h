#pragma once

namespace engine {
class Engine;
}

namespace engine::render {

// A small showcase scene made only of engine components: a tower of stair rings with a
// bouncing ball that tries every skin, coins, a chest and flag on top, birds, the sky layers
// and a canvas with a progress bar, counters, a store row and a button. For looking at the
// renderer while the game scene is elsewhere (the app's --demo).
void buildDemoScene(Engine& engine);

}  // namespace engine::render
