#pragma once

// Small helpers for building screens in code: rectangles, images, labels and buttons.

#include <functional>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

namespace uibuild {

inline const glm::vec2 kCentre{0.5f, 0.5f};
inline const glm::vec2 kTop{0.5f, 1.0f};
inline const glm::vec2 kBottom{0.5f, 0.0f};
inline const glm::vec2 kTopLeft{0.0f, 1.0f};
inline const glm::vec2 kTopRight{1.0f, 1.0f};
inline const glm::vec2 kBottomLeft{0.0f, 0.0f};
inline const glm::vec2 kLeft{0.0f, 0.5f};
inline const glm::vec2 kRight{1.0f, 0.5f};
// Larger than any screen the canvas is fitted to, for backdrops that must cover it all.
inline const glm::vec2 kCover{4000.0f, 4000.0f};

// The UI's colours.
inline constexpr engine::Color kInk = engine::Color::rgb255(52, 46, 74);
inline constexpr engine::Color kCard = engine::Color{0.98f, 0.97f, 1.0f, 1.0f};
inline constexpr engine::Color kDim = engine::Color{0.08f, 0.06f, 0.16f, 0.62f};
inline constexpr engine::Color kAccent = engine::Color::rgb255(255, 118, 87);
inline constexpr engine::Color kGreen = engine::Color::rgb255(63, 166, 92);
inline constexpr engine::Color kGold = engine::Color::rgb255(255, 196, 38);
inline constexpr engine::Color kMuted = engine::Color::rgb255(140, 134, 160);
inline constexpr engine::Color kPill = engine::Color{1.0f, 1.0f, 1.0f, 0.92f};

// A rectangle on `obj`, with the anchor and the pivot apart.
inline engine::RectTransform& rect(engine::GameObject& obj, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                                   glm::vec2 size) {
    auto& r = obj.addComponent<engine::RectTransform>();
    r.anchor = anchor;
    r.pivot = pivot;
    r.anchoredPosition = pos;
    r.size = size;
    return r;
}

// An object under `parent` with a rectangle anchored and pivoted at the same point of it.
inline engine::GameObject& node(engine::GameObject& parent, const char* name, glm::vec2 anchor, glm::vec2 pos,
                                glm::vec2 size) {
    engine::GameObject& o = parent.engine().createObject(name, &parent);
    rect(o, anchor, anchor, pos, size);
    return o;
}

// Where `obj` goes on a landscape screen: anchored and pivoted at `anchor` of its parent, at
// `scale` times its size (text included).
inline void wide(engine::GameObject& obj, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, float scale = 1.0f) {
    auto* r = obj.getComponent<engine::RectTransform>();
    r->wide = engine::RectTransform::Placement{anchor, anchor, pos, size, scale};
}

// Moved on a landscape screen, with the anchor, pivot and size it has upright.
inline void wideAt(engine::GameObject& obj, glm::vec2 pos) {
    auto* r = obj.getComponent<engine::RectTransform>();
    r->wide = engine::RectTransform::Placement{r->anchor, r->pivot, pos, r->size, 1.0f};
}

// The size a whole-screen layer takes in the landscape arrangement, centred: the reference
// turned sideways, less the banner's strip.
inline const glm::vec2 kWideScreen{1920.0f, 900.0f};

inline engine::Image& image(engine::GameObject& obj, engine::Color color, float corner = 0.0f,
                            std::string sprite = "") {
    auto& i = obj.addComponent<engine::Image>();
    i.color = color;
    i.cornerRadius = corner;
    i.sprite = std::move(sprite);
    return i;
}

inline engine::TextLabel& label(engine::GameObject& obj, std::string text, float size,
                                engine::Color color = engine::Color::white(), bool bold = true,
                                engine::TextAlign align = engine::TextAlign::Center) {
    auto& t = obj.addComponent<engine::TextLabel>(std::move(text));
    t.fontSize = size;
    t.color = color;
    t.align = align;
    t.bold = bold;
    return t;
}

// A label filling its own rectangle under `parent`.
inline engine::TextLabel& text(engine::GameObject& parent, const char* name, glm::vec2 anchor, glm::vec2 pos,
                               glm::vec2 size, std::string words, float fontSize,
                               engine::Color color = engine::Color::white(), bool bold = true,
                               engine::TextAlign align = engine::TextAlign::Center) {
    return label(node(parent, name, anchor, pos, size), std::move(words), fontSize, color, bold, align);
}

inline engine::Button& button(engine::GameObject& obj, std::function<void()> onClick, std::string name = "") {
    auto& b = obj.addComponent<engine::Button>();
    b.onClick = std::move(onClick);
    b.name = std::move(name);
    return b;
}

struct ButtonLook {
    engine::Color fill = kPill;
    engine::Color ink = kInk;
    float fontSize = 48.0f;
    float corner = -1.0f;  // below 0: half the height, a pill
};

// A rounded button with its text in the middle; `name` is what a script taps it by besides
// its text.
inline engine::GameObject& textButton(engine::GameObject& parent, const char* objectName, glm::vec2 anchor,
                                      glm::vec2 pos, glm::vec2 size, std::string words, std::function<void()> onClick,
                                      ButtonLook look = {}, std::string name = "") {
    engine::GameObject& b = node(parent, objectName, anchor, pos, size);
    image(b, look.fill, look.corner < 0.0f ? size.y / 2.0f : look.corner);
    button(b, std::move(onClick), std::move(name));
    text(b, "label", kCentre, {0, 0}, size, std::move(words), look.fontSize, look.ink);
    return b;
}

// A panel over the whole screen: a dimmed backdrop that takes every touch, and a card on it.
// Returns the card; the panel is its parent.
inline engine::GameObject& panelCard(engine::GameObject& parent, const char* name, glm::vec2 cardSize,
                                     float cardY = 0.0f) {
    engine::GameObject& panel = node(parent, name, kCentre, {0, 0}, kCover);
    image(panel, kDim);
    engine::GameObject& card = node(panel, "card", kCentre, {0, cardY}, cardSize);
    image(card, kCard, 48.0f);
    return card;
}

}  // namespace uibuild
