#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SpriteRenderer.h"
#include "platform/core/Ui.h"

// Keeps a name label in the scene turned toward the main camera, on a plate, white or black,
// that its colour reads on whatever the scene puts behind it. While one of `covers` shows (the
// menu, which draws the name on a plate of its own, and the result screens) the label and its
// plate are hidden, so the name never runs under those screens' buttons.
class PlayerName : public engine::Component {
public:
    engine::Ref<engine::TextLabel> label;
    engine::Ref<engine::SpriteRenderer> plate;
    std::vector<engine::ObjectRef> covers;

    void update(float dt) override;
    // Shows or hides the label and its plate as the covers stand now.
    void refresh();
    // The plate's size in world units for a name of `text` at `fontSize` (world units / 100).
    static glm::vec2 plateSize(const std::string& text, float fontSize);

private:
    engine::ObjectRef camera_;
};

// On a screen that covers the name: the moment it shows, the name is hidden, in the same frame,
// whatever ran before it.
class PlayerNameCover : public engine::Component {
public:
    bool ticks() const override { return false; }
    engine::Ref<PlayerName> name;
    void onEnable() override;
};
