#pragma once

// The controls a finger reaches on a screen, as a given canvas frame lays them out, checked to be
// at least 48 x 48 CSS pixels and at least 8 CSS pixels clear of each of their neighbours.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/UiInput.h"
#include "platform/render/UiLayout.h"

namespace fingertargets {

constexpr float kFingerPx = 48.0f;
constexpr float kGapPx = 8.0f;

struct Target {
    std::string name;
    engine::render::UiRect rect;
    engine::render::UiRect visible;
    const engine::GameObject* object;
};

inline std::string describe(const engine::GameObject& o) {
    if (const auto* b = o.getComponent<engine::Button>(); b && !b->name.empty()) return b->name;
    for (const engine::GameObject* child : o.children())
        if (const engine::GameObject* face = child->name == "face" ? child : nullptr)
            for (const engine::GameObject* t : face->children())
                if (const auto* l = t->getComponent<engine::TextLabel>()) return l->text;
    if (const engine::GameObject* label = o.find("label"))
        if (const auto* l = label->getComponent<engine::TextLabel>()) return l->text;
    return o.name;
}

// The buttons a finger reaches: shown (not cut away by a scroll view) and not under a panel or
// a card.
inline std::vector<Target> targets(const engine::Engine& e, const engine::render::CanvasFrame& frame) {
    const std::vector<engine::render::UiElement> ui = engine::render::collectUi(e, frame);
    std::vector<Target> found;
    for (const engine::render::UiElement& el : ui) {
        if (!el.button || el.object != &el.button->gameObject() || el.visibleRect().empty()) continue;
        const engine::render::Tappable t{el.object, el.button, el.visibleRect()};
        if (!engine::render::uncovered(ui, t)) continue;
        found.push_back({describe(*el.object), el.rect, el.visibleRect(), el.object});
    }
    return found;
}

inline float gapBetween(const engine::render::UiRect& a, const engine::render::UiRect& b) {
    const float dx = std::max(a.min.x - b.max().x, b.min.x - a.max().x);
    const float dy = std::max(a.min.y - b.max().y, b.min.y - a.max().y);
    return std::max(dx, dy);
}

// Checks the controls now on screen; returns how many there were.
inline int check(const engine::Engine& e, const engine::render::CanvasFrame& frame, const std::string& screen) {
    const std::vector<Target> found = targets(e, frame);
    const float minSide = kFingerPx / frame.scale;
    const float minGap = kGapPx / frame.scale;
    for (const Target& t : found) {
        EXPECT_GE(t.rect.size.x, minSide)
            << screen << ": " << t.name << " is " << t.rect.size.x * frame.scale << " px wide";
        EXPECT_GE(t.rect.size.y, minSide)
            << screen << ": " << t.name << " is " << t.rect.size.y * frame.scale << " px tall";
    }
    for (std::size_t i = 0; i < found.size(); ++i)
        for (std::size_t j = i + 1; j < found.size(); ++j) {
            const Target& a = found[i];
            const Target& b = found[j];
            // A backdrop that takes taps (the pause overlay's) holds its controls.
            if (a.object->isChildOf(*b.object) || b.object->isChildOf(*a.object)) continue;
            // What a scroll view cuts away takes no finger.
            const float gap = gapBetween(a.visible, b.visible);
            EXPECT_GE(gap, minGap) << screen << ": " << a.name << " and " << b.name << " are " << gap * frame.scale
                                   << " px apart";
        }
    return static_cast<int>(found.size());
}

}  // namespace fingertargets
