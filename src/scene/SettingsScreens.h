#pragma once

namespace engine {
class GameObject;
}
class SettingsManager;

// The settings panel on the menu's canvas: sound, music and analytics switches. Hidden until
// opened; returns the panel.
engine::GameObject& buildSettingsScreens(engine::GameObject& canvas, SettingsManager& settings);
