#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/render/SceneCollector.h"

namespace engine::gl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;

class QuadBatch;

// The sky behind the scene: a base gradient from the camera's background colour, the tinted
// gradient layers and the star layers over it, in sprite order. Layer opacities are used
// clamped to 0..1, and one that is not a number counts as 0.
class Sky {
public:
    Sky(const glm::vec3& background, const std::vector<SkyLayer>& layers);

    // The colour at a height on the screen, 0 at the bottom and 1 at the top, without stars.
    glm::vec3 colourAt(float y) const;
    // What distant meshes fade towards: the sky a little below the middle.
    glm::vec3 fogColour() const { return colourAt(0.4f); }
    float starOpacity() const { return stars_; }

    // Colour bands and stars covering a screen of this size in pixels (y down).
    void addTo(QuadBatch& batch, float width, float height, float time) const;
    // The stars alone, for a scene laid over the gradient afterwards.
    void addStars(QuadBatch& batch, float width, float height, float time) const;

private:
    glm::vec3 top_, bottom_;
    std::vector<SkyLayer> gradients_;
    float stars_ = 0.0f;
};

float layerOpacity(float a);

}  // namespace engine::gl
