#pragma once

#include "platform/core/Component.h"

// Dresses the scene in the level's palette on scene start: the sky's colours, the tower's base
// column, and (through the templates, which read the chosen palette) every ring the run builds.
// It sits on the main camera ahead of the run controller, so the palette is chosen before the
// first ring is made.
class LevelLook : public engine::Component {
public:
    void onStart() override;
};
