#pragma once

namespace engine {
class Engine;
}
class StairCreator;

// The screens between runs, laid over the game on a canvas of their own: the main menu with
// its VS draw, the drag tutorial, the info and challenges panels, the store, the settings, and
// the pause control with its overlay. The back key's steps come with them.
void buildMenuScreens(engine::Engine& e, StairCreator& sc);
