#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

// The finger of the drag tutorial: slides left and right along its track.
class SlideHint : public engine::Component {
public:
    engine::Ref<engine::RectTransform> finger;
    float reach = 260.0f;  // canvas units either side of the middle
    float period = 1.6f;   // seconds for one slide there and back

    void update(float dt) override;

private:
    float t_ = 0.0f;
};

// Shows the active ball skin: its store picture, and its name as the player reads it.
class ActiveSkinPreview : public engine::Component {
public:
    engine::Ref<engine::Image> picture;
    engine::Ref<engine::TextLabel> name;

    void update(float dt) override;
};
