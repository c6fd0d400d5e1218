#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Engine;
}
class StairCreator;

// Holds a run while the player is away: when the window loses focus or is minimised during
// play, when an ad covers the game (or the pause control is pressed), game time stops and an
// overlay asks for a tap to go on. The pause control shows only while a run is in play.
class PauseManager : public engine::Component {
public:
    engine::ObjectRef overlay;
    engine::ObjectRef pauseButton;

    ~PauseManager() override;
    void onStart() override;
    void update(float dt) override;

    void Pause();
    void Resume();
    bool isPaused() const { return paused_; }
    // A run is going on: started from the menu (or at once) and not yet ended.
    bool runInPlay() const;

private:
    engine::Ref<StairCreator> run_;
    engine::Engine* engine_ = nullptr;
    bool paused_ = false;
    bool wasFocused_ = true;
};
