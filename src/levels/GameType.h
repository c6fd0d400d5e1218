#pragma once

// The current game type, LevelManager::type.
enum GameType : int { Levels = 0, Endless = 1, Multi = 2 };
