#include "screens/MenuLooks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Engine.h"
#include "platform/render/UiInput.h"

#include "store/StoreItem.h"
#include "store/StoreItemObject.h"
#include "store/StoreResource.h"

namespace {
constexpr float kHintMargin = 40.0f;
}

namespace {

float channel(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float luminance(const engine::Color& c) { return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b); }

}  // namespace

float NamePlate::contrast(const engine::Color& a, const engine::Color& b) {
    const float la = luminance(a) + 0.05f;
    const float lb = luminance(b) + 0.05f;
    return la > lb ? la / lb : lb / la;
}

engine::Color NamePlate::plateFor(const engine::Color& text) {
    const engine::Color white = engine::Color::white();
    const engine::Color black{0.0f, 0.0f, 0.0f, 1.0f};
    return contrast(text, white) >= contrast(text, black) ? white : black;
}

void NamePlate::onStart() { startRoutine(Follow()); }

engine::Routine NamePlate::Follow() {
    while (true) {
        follow();
        co_await engine::NextFrame{};
    }
}

void NamePlate::follow() {
    engine::Image* p = plate.get();
    const engine::TextLabel* n = name.get();
    if (!p) return;
    p->enabled = n && n->enabled && !n->text.empty();
    if (p->enabled) p->color = plateFor(n->color);
}

void ShortOfCoins::Show() {
    engine::RectTransform* rt = shaken.get();
    if (rt && t_ < 0.0f) homeX_ = rt->anchoredPosition.x;
    t_ = 0.0f;
    if (notice) notice->setActive(true);
}

void ShortOfCoins::update(float dt) {
    if (t_ < 0.0f) return;
    t_ += dt;
    if (engine::RectTransform* rt = shaken.get()) {
        // A few quick swings either side, dying away.
        const float left = std::max(0.0f, 1.0f - t_ / kShakeSeconds);
        rt->anchoredPosition.x = homeX_ + 14.0f * left * std::sin(t_ * 2.0f * std::numbers::pi_v<float> * 9.0f);
    }
    if (t_ >= kNoticeSeconds) {
        t_ = -1.0f;
        if (engine::RectTransform* rt = shaken.get()) rt->anchoredPosition.x = homeX_;
        if (notice) notice->setActive(false);
    }
}

float SlideHint::besideTower(float canvasWidth, float hintWidth, float reachOfStairs) {
    const float freeSide = canvasWidth * 0.5f - reachOfStairs;
    if (freeSide < hintWidth + 2.0f * kHintMargin) return 0.0f;
    return reachOfStairs + freeSide * 0.5f;
}

void SlideHint::onStart() {
    if (auto* rt = gameObject().getComponent<engine::RectTransform>()) homeX_ = rt->anchoredPosition.x;
}

void SlideHint::update(float dt) {
    if (auto* rt = gameObject().getComponent<engine::RectTransform>()) {
        const engine::Input& in = engine().input();
        const float x = in.screenWidth > in.screenHeight
                            ? besideTower(engine::render::screenFrame(in).extent.x, rt->size.x, stairReach)
                            : 0.0f;
        rt->anchoredPosition.x = homeX_ + x;
    }
    t_ = std::fmod(t_ + dt, period);
    if (finger) finger->anchoredPosition.x = reach * std::sin(2.0f * std::numbers::pi_v<float> * t_ / period);
}

void ActiveSkinPreview::update(float) {
    for (const StoreItemObject& item : StoreResource::GetStoreItemObjects()) {
        if (!item.active) continue;
        if (picture) picture->sprite = item.storeImagePath;
        if (name) name->text = StoreItem::DisplayName(item.name);
        return;
    }
}
