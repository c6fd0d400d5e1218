/*
 * Hands out GPU meshes by name, building each on first request and keeping ownership of it. For a
 * slab, the size is read from the model matrix, a mesh near that size is found or made, and the
 * matrix is rescaled to suit it.
 */
#include "platform/gl/MeshCache.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Log.h"
#include "platform/render/MeshLibrary.h"

namespace engine::gl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;

const GpuMesh* MeshCache::find(const std::string& name, glm::mat4& model) {
    if (isSlab(name)) return slab(model);
    return named(name);
}

const GpuMesh* MeshCache::named(const std::string& name) {
    if (auto it = named_.find(name); it != named_.end()) return it->second.get();
    // Remembering failed names keeps the build from being retried and the message from repeating
    // at every lookup.
    if (unknown_.count(name)) return nullptr;
    std::optional<MeshData> data = buildNamedMesh(name);
    if (!data) {
        Log::info("renderer: no mesh named \"" + name + "\"; objects using it are not drawn");
        unknown_.insert(name);
        return nullptr;
    }
    return named_.emplace(name, std::make_unique<GpuMesh>(*data)).first->second.get();
}

const GpuMesh* MeshCache::slab(glm::mat4& model) {
    const glm::vec3 scale{glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                          glm::length(glm::vec3(model[2]))};
    // A flattened axis has no usable size to divide by below.
    if (scale.x <= 0.0f || scale.y <= 0.0f || scale.z <= 0.0f) return named("slab");
    const glm::vec3 size = slabKey(scale);
    // Whole fiftieths compare exactly where floats might not: 1.5 becomes 75.
    const std::tuple<int, int, int> key{static_cast<int>(std::lround(size.x * 50.0f)),
                                        static_cast<int>(std::lround(size.y * 50.0f)),
                                        static_cast<int>(std::lround(size.z * 50.0f))};
    auto it = slabs_.find(key);
    if (it == slabs_.end()) {
        // Past the limit, stretch the unit slab rather than grow without bound.
        if (slabs_.size() >= kMaxSlabSizes) return named("slab");
        it = slabs_.emplace(key, std::make_unique<GpuMesh>(meshes::slab(size))).first;
    }
    // The mesh already has its size built in, so only the remainder stays: scale 2.01 on a mesh of
    // 2.0 leaves 1.005.
    model = glm::scale(model, 1.0f / size);
    return it->second.get();
}

}  // namespace engine::gl
