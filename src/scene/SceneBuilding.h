#pragma once

// Small helpers for building the scene and the templates in code.

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"

namespace scenebuild {

// An object under a parent (or at the root) at a local position.
inline engine::GameObject& object(engine::Engine& e, const char* name, engine::GameObject* parent = nullptr,
                                  glm::vec3 pos = {}) {
    engine::GameObject& o = e.createObject(name, parent);
    o.transform.setLocalPosition(pos);
    return o;
}

inline engine::GameObject& child(engine::GameObject& parent, const char* name, glm::vec3 pos = {}) {
    return object(parent.engine(), name, &parent, pos);
}

// A plain lit mesh of one colour, with its own material.
inline engine::MeshRenderer& mesh(engine::GameObject& obj, const char* meshName, engine::Color color,
                                  glm::vec3 scale = glm::vec3(1.0f), glm::vec3 offset = {}) {
    auto& m = obj.addComponent<engine::MeshRenderer>(meshName, engine::Material{"", color, "", {0, 0, 0, 1}});
    m.meshScale = scale;
    m.meshOffset = offset;
    return m;
}

}  // namespace scenebuild
