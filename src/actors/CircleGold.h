#pragma once

#include "platform/core/Component.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Ref.h"

// A coin ring above the top ring: shows or hides its coins and shades itself by its index.
class CircleGold : public engine::Component {
public:
    bool ticks() const override { return false; }
    engine::ObjectRef gold;
    engine::Ref<engine::MeshRenderer> mesh;

    void Init(bool var, int i_);
    int index() const { return i; }

private:
    int i = 0;
};
