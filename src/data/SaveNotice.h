#pragma once

#include <string>

#include "platform/core/Component.h"

namespace engine {
class TextLabel;
}

// Tells the player on screen when progress cannot be saved, and where: a save that fails is in the
// log once, and here for as long as that file keeps refusing writes.
class SaveNotice : public engine::Component {
public:
    engine::TextLabel* text = nullptr;

    void onStart() override;
    void update(float dt) override;

    // "Progress is not being saved: PATH: REASON"; empty when every save gets through.
    static std::string Message();

private:
    void show();
    std::string shown_;
};
