#pragma once

#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/render/MeshData.h"

namespace engine::render {

// The meshes that scene code names in MeshRenderer.mesh, generated in code. Each is unit
// sized and centred at its origin unless its comment says otherwise.
namespace meshes {

MeshData sphere();    // diameter 1
MeshData cube();      // 1 x 1 x 1
MeshData cylinder();  // diameter 1, height 1, along y
MeshData torus();     // in the xz plane, outer diameter 1
MeshData coin();      // a disc in the xy plane with a raised rim, diameter 1, thickness 0.2
MeshData chest();     // body 1 x 0.7 x 0.7, base at y = 0, front towards +z
MeshData chestLid();  // hinged on its back-bottom edge at the origin, closing over +z
MeshData flag();      // pole with a checkered flag, base at y = 0, 1.5 tall
MeshData bird();      // flies towards -z; wing vertices carry flex for flapping
// A rounded box of the given size in world units, so its rounding stays round however the
// object is stretched.
MeshData slab(const glm::vec3& size);

}  // namespace meshes

// How a mesh moves in the vertex shader. Spin turns it about its own vertical axis.
enum class MeshMotion { None = 0, Flap = 1, Wave = 2, Spin = 3 };

// How a mesh's surface takes the light: matte paint, or polished metal that mirrors the sky.
enum class MeshFinish { Matte = 0, Metal = 1 };

// The mesh by name; nothing for an unknown name. "slab" is the unit slab here.
std::optional<MeshData> buildNamedMesh(std::string_view name);
MeshMotion motionOf(std::string_view name);
MeshFinish finishOf(std::string_view name);
bool isSlab(std::string_view name);

// The size a slab is generated at for a world scale: rounded to steps of 0.02 so that
// slightly different scales share one mesh.
glm::vec3 slabKey(const glm::vec3& scale);

}  // namespace engine::render
