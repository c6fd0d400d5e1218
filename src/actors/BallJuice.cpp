#include "actors/BallJuice.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "actors/ActiveRun.h"
#include "actors/Ball.h"
#include "actors/CameraFollow.h"
#include "platform/core/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Ui.h"
#include "platform/core/WorldStretch.h"

namespace {

constexpr float kSquash = 0.22f;      // how much flatter the ball is at the moment of landing
constexpr float kFloorHeight = 1.0f;  // a landing below this is on the safety floor

}  // namespace

float BallJuice::streakPitch(int n) {
    const int last = static_cast<int>(std::size(kSteps)) - 1;
    const int step = kSteps[std::clamp(n - 1, 0, last)];
    return std::pow(2.0f, static_cast<float>(step) / 12.0f);
}

glm::vec3 BallJuice::landingStretch(float t) {
    if (t < 0.0f || t > 0.5f) return glm::vec3(1.0f);
    // Flattened at once, then springing back through a small overshoot.
    const float a = kSquash * std::exp(-t * 11.0f) * std::cos(t * 28.0f);
    return {1.0f + a * 0.6f, 1.0f - a, 1.0f + a * 0.6f};
}

glm::vec3 BallJuice::flightStretch(float speed) {
    const float a = std::min(std::abs(speed) * 0.006f, 0.1f);
    return {1.0f - a * 0.5f, 1.0f + a, 1.0f - a * 0.5f};
}

float BallJuice::popScale(float t) {
    if (t < 0.0f || t > 0.4f) return 1.0f;
    return 1.0f + 0.35f * std::exp(-t * 9.0f) * std::cos(t * 14.0f);
}

float BallJuice::knockFlash(float t) {
    if (t < 0.0f || t >= kKnockFlashLength) return 0.0f;
    // Up at once and held, then a quick fade: the stair's own colour and the flash's lie far
    // apart, and the mix between them reads as neither.
    constexpr float rise = 0.04f, hold = 0.22f;
    if (t < rise) return t / rise;
    if (t < hold) return 1.0f;
    const float u = (t - hold) / (kKnockFlashLength - hold);
    return (1.0f - u) * (1.0f - u);
}

void BallJuice::onStart() {
    ball_ = gameObject().getComponent<Ball>();
    stretch_ = gameObject().getComponent<engine::WorldStretch>();
    run_ = ActiveRun::Find(engine());
    engine::GameObject& voice = engine().createObject("juiceAudio", &gameObject());
    note_ = voice.addComponent<engine::AudioSource>("streak");
    thud_ = voice.addComponent<engine::AudioSource>("thud");
    knock_ = voice.addComponent<engine::AudioSource>("knock");
    if (ball_) {
        lastSpeed_ = ball_->speed;
        lastKnocks_ = ball_->knocks();
    }
    if (run_) {
        lastClimbs_ = run_->colCount;
        lastScore_ = run_->score;
        lastCoins_ = run_->currentCoin;
    }
}

void BallJuice::update(float dt) {
    if (!ball_) return;
    const float speed = ball_->speed;
    const int climbs = run_ ? run_->colCount : 0;
    // Only a bounce raises the ball's speed (each tick lowers it), so a rise since the last frame
    // is a landing; the contacts that caused it ran before this step, so the climb they counted
    // is already in.
    if (speed > 0.0f && speed > lastSpeed_ + 1.0f) landed(climbs > lastClimbs_, std::max(0.0f, -lastSpeed_));
    lastSpeed_ = speed;
    lastClimbs_ = climbs;
    if (ball_->knocks() != lastKnocks_) {
        lastKnocks_ = ball_->knocks();
        knocked(ball_->lastKnock());
    }
    flashKnock(dt);
    sinceLanding_ += dt;
    if (stretch_)
        stretch_->scale =
            landingStretch(sinceLanding_) * (sinceLanding_ > 0.12f ? flightStretch(speed) : glm::vec3(1.0f));
    popLabels(dt);
}

void BallJuice::landed(bool climbed, float impact) {
    sinceLanding_ = 0.0f;
    if (climbed) {
        ++streak_;
        if (note_) {
            note_->pitch = streakPitch(streak_);
            note_->play();
        }
    } else {
        streak_ = 0;
    }
    const bool onFloor = transform().position().y < kFloorHeight;
    if (onFloor && impact >= kHardFall) {
        if (thud_) thud_->play();
        if (engine::GameObject* cam = engine().mainCamera())
            if (auto* follow = cam->getComponent<CameraFollow>()) follow->shake(0.22f, 0.35f);
    }
}

void BallJuice::knocked(engine::GameObject* stair) {
    sinceLanding_ = 0.0f;  // struck on its top: the ball squashes as on a landing
    if (knock_) knock_->play();
    // A flash still running on another stair ends at once, its colour given back.
    if (flashed_ && flashed_.get() != stair) {
        if (auto* mesh = flashed_->getComponent<engine::MeshRenderer>(); mesh && mesh->material.color == flashShown_)
            mesh->material.color = flashBase_;
        flashed_ = {};
    }
    auto* mesh = stair ? stair->getComponent<engine::MeshRenderer>() : nullptr;
    if (!mesh) return;
    if (!flashed_) flashBase_ = mesh->material.color;
    flashed_ = *stair;
    flashShown_ = mesh->material.color;
    sinceKnock_ = 0.0f;
}

void BallJuice::flashKnock(float dt) {
    if (!flashed_) return;
    auto* mesh = flashed_->getComponent<engine::MeshRenderer>();
    // Something else recoloured the stair meanwhile (a landing on it): that colour stands.
    if (!mesh || mesh->material.color != flashShown_) {
        flashed_ = {};
        return;
    }
    const float k = knockFlash(sinceKnock_);
    sinceKnock_ += dt;
    const auto mix = [k](float a, float b) { return a + (b - a) * k; };
    const engine::Color& from = flashBase_;
    const engine::Color to = kKnockColor;
    mesh->material.color =
        k > 0.0f ? engine::Color{mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), from.a} : from;
    flashShown_ = mesh->material.color;
    if (k <= 0.0f && sinceKnock_ > kKnockFlashLength) flashed_ = {};
}

void BallJuice::popLabels(float dt) {
    if (!run_) return;
    sinceScore_ += dt;
    sinceCoins_ += dt;
    if (run_->score > lastScore_) sinceScore_ = 0.0f;
    if (run_->currentCoin > lastCoins_) sinceCoins_ = 0.0f;
    lastScore_ = run_->score;
    lastCoins_ = run_->currentCoin;
    const auto pop = [](engine::TextLabel* label, float since) {
        if (!label) return;
        const glm::vec3 scale(popScale(since));
        if (label->gameObject().transform.localScale() != scale) label->gameObject().transform.setLocalScale(scale);
    };
    pop(run_->scoreText.get(), sinceScore_);
    pop(run_->currentCoin_UI.get(), sinceCoins_);
}
