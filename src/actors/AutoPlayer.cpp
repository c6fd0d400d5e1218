#include "actors/AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include "actors/ActiveRun.h"
#include "data/LocalDBManager.h"
#include "platform/core/Engine.h"

void AutoPlayer::onStart() { creator_ = ActiveRun::Find(engine()); }

void AutoPlayer::update(float) {
    engine::Input& in = engine().input();
    ActiveRun* sc = creator_.get();
    if (!sc || !sc->ball || sc->finish || LocalDBManager::paused) {
        if (holding_) in.release();
        holding_ = false;
        return;
    }
    drag(aimFor(watcher_.look(engine(), *sc), clearance).turn);
}

void AutoPlayer::drag(float turn) {
    engine::Input& in = engine().input();
    const ActiveRun& sc = *creator_;
    if (!sc.Cylinder) return;
    const float yaw = sc.Cylinder->transform.yaw();
    const float width = in.screenWidth > 0.0f ? in.screenWidth : 1080.0f;
    const float degreesPerWidth = LocalDBManager::rotSpeed;

    if (!holding_) {
        if (std::abs(turn) < 0.5f) return;
        // Press on the side that leaves the most room for the drag: the yaw grows as the finger
        // moves left.
        pressX_ = turn > 0.0f ? width * 0.95f : width * 0.05f;
        pressYaw_ = yaw;
        in.press(pressX_);
        holding_ = true;
        ++presses_;
        return;  // the press frame fixes the drag's origin; the move comes next frame
    }
    if (std::abs(turn) < 0.5f) return;  // hold still
    float fromPress = signedAngle(yaw + turn - pressYaw_);
    // A half turn reads +180 either way round; for a finger pressed to turn the other way that
    // is out of reach, and the press would be made again for ever.
    if (std::abs(fromPress) > 179.99f && (fromPress < 0.0f) != (turn < 0.0f)) fromPress = -fromPress;
    const float x = pressX_ - fromPress / degreesPerWidth * width;
    if (x < 0.0f || x > width) {
        in.release();  // out of reach of this press: lift the finger and press again
        holding_ = false;
        return;
    }
    in.moveTo(x);
}
