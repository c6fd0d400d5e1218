#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Color.h"

namespace engine {
class Engine;
class GameObject;
class ParticleEffect;
class TextLabel;
struct Material;
}  // namespace engine

namespace engine::render {

class Frustum;

struct MeshDraw {
    const std::string* mesh = nullptr;
    glm::mat4 model{1.0f};  // world placement with the mesh offset, scale and any pose applied
    const Material* material = nullptr;
    float phase = 0.0f;  // a per-object number that keeps flapping birds out of step
};

enum class SkyMode { Gradient = 1, Stars = 2 };

struct SkyLayer {
    SkyMode mode = SkyMode::Gradient;
    Color colour;  // opacity as the sprite holds it; the renderer clamps
    int order = 0;
};

struct ParticleSource {
    const ParticleEffect* effect = nullptr;
    glm::vec3 position{0.0f};
};

struct WorldLabel {
    const TextLabel* label = nullptr;
    glm::vec3 position{0.0f};
};

struct WorldSprite {
    glm::vec3 position{0.0f};
    glm::vec2 size{1.0f};
    Color colour;
    int order = 0;
};

struct ShadowBlob {
    glm::vec3 position{0.0f};  // of the caster
    float radius = 0.0f;
    float strength = 0.0f;  // 0: no shadow this frame
    float receiverHeight = 0.0f;
};

// Everything of the 3D scene that one frame draws, found in one walk over the object tree.
struct SceneFrame {
    std::vector<MeshDraw> meshes;
    std::vector<SkyLayer> sky;  // sorted by order
    std::vector<ParticleSource> particles;
    std::vector<WorldLabel> labels;
    std::vector<WorldSprite> sprites;
    ShadowBlob shadow;  // the strongest one, if several

    void clear();
};

// Walks the active objects outside any canvas, posing them for their animator states at the
// engine's current time.
// With a view, trees whose drawReach sphere it does not see are left out whole.
void collectScene(const Engine& engine, SceneFrame& out, const Frustum* view = nullptr);

// Poses by animator state, at a time since the state was played.
float ringJumpHeight(float stateTime);  // "test_jump_stair"
float lidOpenAngle(float stateTime);    // "chest_open", degrees

}  // namespace engine::render
