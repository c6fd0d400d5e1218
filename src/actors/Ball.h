#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class ActiveRun;
namespace engine {
class Collider;
}

// The player's ball: it moves only up and down, loses speed on every fixed tick and is launched
// again on each landing. Its contacts drive the run: climbs, coins, success and failure.
class Ball : public engine::Component {
public:
    float speed = 0.0f;
    float rotSpeed = 60.0f;
    float ballSpeed = 11.5f;
    bool isMenu = false;
    engine::ObjectRef trails;
    engine::ObjectRef lastAudio;

    void onStart() override;
    void fixedUpdate(float dt) override;
    void onContact(engine::GameObject& other) override;
    void onTriggerContact(engine::GameObject& other) override;

    bool finalRise() const { return lastCollided; }
    // Stairs struck from below so far, and the last of them: what knocked the ball back.
    int knocks() const { return knocks_; }
    engine::GameObject* lastKnock() const { return lastKnock_.get(); }

    // How the run went, for the playtest: falls the safety floor caught after the climb
    // began, and the seconds played (menu and pauses left out).
    int floorFalls() const { return floorFalls_; }
    float playSeconds() const { return playSeconds_; }

private:
    ActiveRun* creator() const;
    void landOnStair(engine::GameObject& stair);
    void playBounce();

    bool lastCollided = false;
    float fall = 0.5f;
    int knocks_ = 0;
    int floorFalls_ = 0;
    float playSeconds_ = 0.0f;
    engine::ObjectRef lastKnock_;
    engine::Collider* shape_ = nullptr;  // told of each tick's motion, so fast falls cannot tunnel
};
