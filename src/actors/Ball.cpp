/*
 * Drives the ball by one vertical speed: each fixed tick lowers it and then moves the ball, and a
 * landing sets it back to the launch speed. Contacts are sorted by the other object's tag and
 * reported to the run, which is looked up each time, so without one the ball still bounces. The
 * last ring starts a slow final rise, whose end reports success.
 */
#include "actors/Ball.h"

#include "actors/ActiveRun.h"
#include "actors/MultiStairBottom.h"
#include "actors/Stair.h"
#include "actors/StairBase.h"
#include "data/LocalDBManager.h"
#include "platform/core/AudioSource.h"
#include "platform/core/Collider.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TextFormat.h"

ActiveRun* Ball::creator() const { return ActiveRun::Find(engine()); }

void Ball::onStart() {
    ballSpeed = LocalDBManager::ballSpeed;
    engine::Log::info("ball speed setted: " + engine::shortestText(ballSpeed));
}

void Ball::fixedUpdate(float dt) {
    if (!isMenu && !LocalDBManager::paused)
        if (const ActiveRun* sc = creator(); sc && !sc->finish) playSeconds_ += dt;
    speed -= fall;
    const glm::vec3 step{0.0f, speed * dt, 0.0f};
    transform().translate(step);
    if (!shape_) shape_ = gameObject().getComponent<engine::Collider>();
    if (shape_) shape_->movedBy(step);
    transform().rotate({0.0f, 0.0f, rotSpeed * dt});
    // The final rise starts at 12 and loses 0.035 a tick, so it lasts about 343 ticks. Clearing
    // the flag keeps later ticks from reporting success again, and zero fall leaves the ball
    // almost still.
    if (lastCollided && !(speed > 0.0f)) {
        fall = 0.0f;
        if (ActiveRun* sc = creator()) sc->EndGame(true);
        lastCollided = false;
    }
}

void Ball::playBounce() {
    if (auto* audio = gameObject().getComponent<engine::AudioSource>()) audio->play();
}

void Ball::onContact(engine::GameObject& other) {
    if (other.tag == "Finisher") {
        if (ActiveRun* sc = creator()) sc->EndGame(false);
    } else if (other.tag == "MultiStair") {
        speed = ballSpeed;
        rotSpeed = engine().random().rangeFloat(30.0f, 500.0f);
        playBounce();
        if (const ActiveRun* sc = creator(); sc && sc->colCount > 0) ++floorFalls_;
        if (auto* floor = other.getComponent<MultiStairBottom>()) floor->Collide();
    } else if (other.tag == "Stair") {
        landOnStair(other);
    }
}

void Ball::landOnStair(engine::GameObject& stairObject) {
    // The heights of the two origins decide which side was struck. Returning before finished is
    // set lets a later landing from above still count.
    if (transform().position().y < stairObject.transform.position().y) {
        speed = -1.0f;  // struck from below: knocked back down
        ++knocks_;
        lastKnock_ = stairObject;
        return;
    }
    if (!isMenu) playBounce();
    auto* stair = stairObject.getComponent<Stair>();
    if (stair && !stair->finished) {
        // Set before the run is told, so bouncing again on this stair counts no second climb.
        stair->finished = true;
        if (!isMenu)
            if (ActiveRun* sc = creator()) sc->ColIncrease(stairObject);
    }
    engine::GameObject* ring = stairObject.parent();
    auto* base = ring ? ring->getComponent<StairBase>() : nullptr;
    if (base && base->last) {
        if (ActiveRun* sc = creator(); sc && sc->fountainWin) sc->fountainWin->setActive(true);
        if (lastAudio) lastAudio->setActive(true);
        lastCollided = true;
        if (trails) trails->setActive(true);
        fall = 0.035f;
        ballSpeed = 12.0f;
    }
    if (stair) stair->SetCollided();
    // Read after the last-ring branch, so that landing already launches at 12.
    speed = ballSpeed;
    rotSpeed = engine().random().rangeFloat(30.0f, 500.0f);
}

void Ball::onTriggerContact(engine::GameObject& other) {
    int coins = 0;
    if (other.tag == "Gold")
        coins = 10;
    else if (other.tag == "SmallGold")
        coins = 2;
    else
        return;
    if (ActiveRun* sc = creator()) sc->IncreaseCurrentCoin(coins);
    // The sound is played from the parent, since the coin itself is destroyed below.
    if (engine::GameObject* holder = other.parent())
        if (auto* audio = holder->getComponent<engine::AudioSource>()) audio->play();
    engine().destroy(other);
}
