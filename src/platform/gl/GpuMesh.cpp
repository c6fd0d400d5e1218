/*
 * Uploads a mesh once and draws many copies of it in one call. The constructor records the
 * per-vertex layout, locations 0 to 3, in a vertex array and sets locations 4 to 13 to advance per
 * instance; draw points those at the caller's buffer. The locations must match the shader's
 * inputs, and a GL context must be current from construction to destruction.
 */
#include "platform/gl/GpuMesh.h"

#include <cstddef>

namespace engine::gl {
namespace {

// With a buffer bound, GL takes the pointer argument as a byte offset into it.
const void* offsetOf(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

// An empty mesh gets default bounds, since there is no first vertex to point at.
GpuMesh::GpuMesh(const MeshData& data)
    : bounds_(data.vertices.empty() ? Bounds{}
                                    : boundsOf(&data.vertices[0].position, data.vertices.size(), sizeof(Vertex))),
      indexCount_(static_cast<GLsizei>(data.indices.size())) {
    static std::uint64_t made = 0;
    serial_ = ++made;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vertices_);
    glGenBuffers(1, &indices_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    // The vertex array remembers this binding, so draw need not bind the indices again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offsetOf(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, offsetOf(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, offsetOf(offsetof(Vertex, paint)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, offsetOf(offsetof(Vertex, flex)));
    // Ten locations: four matrix columns, three vectors and three normal columns. Their pointers
    // are left to draw.
    for (GLuint i = 4; i <= 13; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
    glDeleteBuffers(1, &vertices_);
    glDeleteBuffers(1, &indices_);
    glDeleteVertexArrays(1, &vao_);
}

// The buffer must hold at least first + count instances.
void GpuMesh::draw(GLuint instanceBuffer, std::size_t first, std::size_t count) const {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
    // The start goes into the attribute offsets because OpenGL ES 3.0 has no draw call that takes
    // a first instance.
    const std::size_t base = first * sizeof(MeshInstance);
    for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(4 + column, 4, GL_FLOAT, GL_FALSE, stride, offsetOf(base + column * sizeof(glm::vec4)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, offsetOf(base + offsetof(MeshInstance, colour)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, offsetOf(base + offsetof(MeshInstance, secondary)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, offsetOf(base + offsetof(MeshInstance, params)));
    for (GLuint column = 0; column < 3; ++column)
        glVertexAttribPointer(11 + column, 3, GL_FLOAT, GL_FALSE, stride,
                              offsetOf(base + offsetof(MeshInstance, normal) + column * sizeof(glm::vec3)));
    glDrawElementsInstanced(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
}

}  // namespace engine::gl
