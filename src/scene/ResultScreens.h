#pragma once

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
class StairCreator;

// The ends of a run on the game's canvas: the failure screen, the endless result, the success
// screen with the VS statistics and mode switches, and the chest prompt. Each screen starts
// hidden; the run controller shows them and fills their labels, and their offer and plain
// buttons call its operations. The mode-switch buttons are reached through the screens'
// VSButton and LevelsButton fields.
void buildResultScreens(engine::Engine& e, engine::GameObject& canvas, StairCreator& run);
