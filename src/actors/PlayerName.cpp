#include "actors/PlayerName.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace {

// The bold face's letters average about this share of the em in width; the plate leaves about
// a third of an em either side and a quarter above and below.
constexpr float kAdvance = 0.6f;

std::size_t letters(const std::string& text) {
    // UTF-8 continuation bytes are part of the letter before them.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

glm::vec2 PlayerName::plateSize(const std::string& text, float fontSize) {
    const float em = fontSize / 100.0f;
    return {em * (kAdvance * static_cast<float>(letters(text)) + 0.7f), em * 1.5f};
}

void PlayerName::update(float) {
    if (!camera_) camera_ = engine().mainCamera();  // looked up again only once it is gone
    if (engine::GameObject* cam = camera_.get()) transform().lookAt(cam->transform.position());
    refresh();
}

void PlayerName::refresh() {
    const bool covered = std::any_of(covers.begin(), covers.end(), [](const engine::ObjectRef& c) {
        const engine::GameObject* o = c.get();
        return o && o->activeInHierarchy();
    });
    engine::TextLabel* name = label.get();
    if (name) name->enabled = !covered;
    if (engine::SpriteRenderer* p = plate.get()) {
        p->enabled = name && !covered && !name->text.empty();
        if (p->enabled) {
            p->color = engine::plateFor(name->color);
            p->size = plateSize(name->text, name->fontSize);
        }
    }
}

void PlayerNameCover::onEnable() {
    if (PlayerName* n = name.get()) n->refresh();
}
