/*
 * Maps surface names to looks and gives each look its fallback colours. A table holds the ball
 * skins; lookFromName() searches it by name and the colour functions by look, while the remaining
 * looks are handled in the code itself. secondaryColour() chooses between a material's colour and
 * that fallback.
 */
#include "platform/render/Looks.h"

#include <array>
#include <utility>

namespace engine::render {
namespace {

struct LookEntry {
    std::string_view name;
    Look look;
    glm::vec3 base;
    glm::vec3 secondary;
};

constexpr std::array kLooks = {
    LookEntry{"ball/basic", Look::BallBasic, {0.9f, 0.12f, 0.14f}, {1.0f, 1.0f, 1.0f}},
    LookEntry{"ball/black", Look::BallBlack, {0.07f, 0.07f, 0.09f}, {0.45f, 0.55f, 1.0f}},
    LookEntry{"ball/gold", Look::BallGold, {1.0f, 0.76f, 0.26f}, {1.0f, 0.95f, 0.7f}},
    LookEntry{"ball/billiard", Look::BallBilliard, {0.2f, 0.25f, 0.85f}, {0.98f, 0.97f, 0.93f}},
    LookEntry{"ball/smile", Look::BallSmile, {1.0f, 0.84f, 0.1f}, {0.25f, 0.13f, 0.05f}},
    LookEntry{"ball/tennis", Look::BallTennis, {0.8f, 0.93f, 0.2f}, {0.98f, 0.98f, 0.95f}},
    LookEntry{"ball/baseball", Look::BallBaseball, {0.97f, 0.96f, 0.92f}, {0.85f, 0.1f, 0.1f}},
    LookEntry{"ball/beach", Look::BallBeach, {0.95f, 0.2f, 0.2f}, {0.2f, 0.5f, 0.95f}},
    LookEntry{"ball/basketball", Look::BallBasketball, {0.95f, 0.45f, 0.1f}, {0.08f, 0.05f, 0.04f}},
};

// Null for a look that isn't a ball skin; the callers then use plain white or black.
const LookEntry* find(Look look) {
    for (const LookEntry& e : kLooks)
        if (e.look == look) return &e;
    return nullptr;
}

}  // namespace

Look lookFromName(std::string_view name) {
    for (const LookEntry& e : kLooks)
        if (e.name == name) return e.look;
    if (name == "tower") return Look::Tower;
    if (name == "tinted") return Look::Tinted;
    if (name == "hazard") return Look::Hazard;
    return Look::Plain;
}

// Relies on the ball skins being numbered without gaps in the enum, so a new one must go between
// these two or move the bound.
bool isBallLook(Look look) { return look >= Look::BallBasic && look <= Look::BallBasketball; }

glm::vec3 defaultBaseColour(Look look) {
    const LookEntry* e = find(look);
    return e ? e->base : glm::vec3(1.0f);
}

glm::vec3 defaultSecondaryColour(Look look) {
    if (look == Look::Tinted) return glm::vec3(1.0f);  // no tint given: the colour as it is
    const LookEntry* e = find(look);
    return e ? e->secondary : glm::vec3(0.0f);
}

glm::vec3 secondaryColour(Look look, const Color& given) {
    // Only an exact match counts as left unset; the alpha of a given colour is dropped.
    if (given == Color{0.0f, 0.0f, 0.0f, 1.0f}) return defaultSecondaryColour(look);
    return {given.r, given.g, given.b};
}

}  // namespace engine::render
