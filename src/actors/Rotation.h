#pragma once

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class ActiveRun;

// Turns the tower by dragging: the yaw follows the horizontal distance from the press point as a
// fraction of the screen width, with no smoothing and no inertia.
class Rotation : public engine::Component {
public:
    engine::ObjectRef cylinder;
    engine::Ref<ActiveRun> stairCreator;

    void onStart() override;
    void update(float dt) override;

private:
    float screenSize = 0.0f;
    float startAngle = 0.0f;
    float startPos = 0.0f;
    float rotSpeed = 0.0f;
    // The current press went down in a frame this drag saw, so its release may still turn.
    bool tracking_ = false;
    // The pointer and the turn of the last frame that turned the tower.
    bool applied_ = false;
    float appliedX_ = 0.0f;
    glm::quat appliedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    // An ad's card was up since the pointer last went down.
    bool underCard_ = false;
};
