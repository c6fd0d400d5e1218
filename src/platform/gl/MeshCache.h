#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include <glm/glm.hpp>

#include "platform/gl/GpuMesh.h"

namespace engine::gl {

// GPU meshes by name, made on first use and shared by every object that names them. Slabs
// are made per distinct (rounded) world size so that their rounded edges keep their shape.
class MeshCache {
public:
    static constexpr std::size_t kMaxSlabSizes = 96;

    // The mesh to draw and the model matrix to draw it with; null for an unknown name.
    const GpuMesh* find(const std::string& name, glm::mat4& model);
    std::size_t meshCount() const { return named_.size() + slabs_.size(); }

private:
    const GpuMesh* named(const std::string& name);
    const GpuMesh* slab(glm::mat4& model);

    std::map<std::string, std::unique_ptr<GpuMesh>, std::less<>> named_;
    std::map<std::tuple<int, int, int>, std::unique_ptr<GpuMesh>> slabs_;
    std::set<std::string, std::less<>> unknown_;
};

}  // namespace engine::gl
