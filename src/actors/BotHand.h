#pragma once

#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class ActiveRun;

// The bot's finger on the screens. It finds a visible button by the text it shows (or its name)
// and presses it as a finger does: down at the button's centre in screen pixels, up there on the
// next frame, through the engine's input. Under the menu it presses the start control once it
// shows. When a run has ended it taps the chest, waits for the payout and the result screen,
// takes the continue offer once a run and otherwise presses the plain button, next or retry.
class BotHand : public engine::Component {
public:
    // Seconds a button is in view before the hand presses it, as a player takes a moment to read.
    float reaction = 0.8f;

    void onStart() override;
    void update(float dt) override;

    // Puts the finger down at the centre of the visible button showing `text`; it comes up on the
    // next frame. False, with nothing pressed, when no such button is in view or the finger is
    // busy.
    bool pressButton(std::string_view text);
    // Puts the finger down at a point of the screen, in pixels from its top-left corner.
    bool tapAt(float x, float y);

    int taps() const { return taps_; }
    bool continueTaken() const { return continued_; }

private:
    // What the hand would press now on the result screens, or nothing.
    std::string nextTarget(const ActiveRun& run) const;

    engine::Ref<ActiveRun> run_;
    bool releaseNext_ = false;
    bool continued_ = false;
    std::string target_;
    float seenFor_ = 0.0f;
    int taps_ = 0;
};
