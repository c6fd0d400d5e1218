#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include "platform/gl/GlApi.h"

#include "platform/render/Shaders.h"

namespace engine::gl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;

// What the quad shader draws for a quad (the shader's kind numbers).
enum class QuadKind {
    Rect = 0,
    Glyph = 1,
    Circle = 2,
    CoinIcon = 3,
    ChestIcon = 4,
    LockIcon = 5,
    BallPreview = 6,
    Particle = 7,
    Flat = 8
};

struct QuadVertex {
    glm::vec3 position{0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 colour{1.0f};
    glm::vec4 secondary{0.0f};
    glm::vec4 params{0.0f};  // kind, corner radius in pixels, fill method, fill amount
    glm::vec2 size{0.0f};    // the quad's size in pixels (for rounding and icons)
};

struct QuadStyle {
    QuadKind kind = QuadKind::Rect;
    glm::vec4 colour{1.0f};
    glm::vec4 secondary{0.0f};
    float cornerRadius = 0.0f;
    int fillMethod = 0;
    float fillAmount = 1.0f;
};

class ShaderProgram;

// The program that draws a quad of this style.
shaders::QuadProgram programFor(const QuadStyle& style);

// Collects quads in order and draws them with one call per run of quads that share a
// program. A batch of flat screen quads (the interface) may also draw a quad with an earlier
// run of its program when nothing added since that run touches it: quads that share no pixel
// give the same picture in either order, and a panel of cards, icons and labels then takes a
// few calls instead of one per change of program.
class QuadBatch {
public:
    enum class Order { AsAdded, JoinDisjoint };
    explicit QuadBatch(Order order = Order::AsAdded);
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // A quad from its four corners (bottom-left, bottom-right, top-right, top-left) and the
    // uv range that maps onto them (uv y grows upwards).
    void add(const glm::vec3 corners[4], glm::vec2 uvMin, glm::vec2 uvMax, const QuadStyle& style, glm::vec2 sizePx);
    // A quad with colours of its own at each corner (same order as the corners).
    void addShaded(const glm::vec3 corners[4], const glm::vec4 colours[4]);
    // An axis-aligned screen rectangle in pixels, y down from the top.
    void addScreenRect(const glm::vec4& leftTopWidthHeight, const QuadStyle& style, glm::vec2 uvMin = {0, 0},
                       glm::vec2 uvMax = {1, 1});

    bool empty() const { return vertices_.empty(); }
    const std::vector<QuadVertex>& vertices() const { return vertices_; }
    std::size_t quadCount() const { return vertices_.size() / 4; }
    // Draws what was added and clears; returns the draw calls made. Each program gets the
    // matrix and the atlas on texture unit 0.
    int flush(const std::array<const ShaderProgram*, shaders::kQuadPrograms>& programs, const glm::mat4& matrix);
    // Draws what was added and keeps it, to draw again with another matrix; the quads go up
    // to the GPU once.
    int draw(const std::array<const ShaderProgram*, shaders::kQuadPrograms>& programs, const glm::mat4& matrix);
    void clear();

private:
    struct Run {
        shaders::QuadProgram program;
        std::size_t firstQuad, quads;
        // JoinDisjoint: the quads of the run by their place among the vertices, their screen
        // boxes (min x, min y, max x, max y) and the box round them all.
        std::vector<std::uint32_t> members;
        std::vector<glm::vec4> boxes;
        glm::vec4 box{0.0f};
    };
    // The run a quad of this program and box joins: the last run of its program with no quad of
    // a later run touching the box; nothing when a new run must start.
    Run* joinable(shaders::QuadProgram program, const glm::vec4& box);
    const Order order_;
    std::vector<QuadVertex> vertices_;
    std::vector<Run> runs_;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::size_t indexCapacity_ = 0;
    std::size_t vboCapacity_ = 0;
    bool uploaded_ = false;
};

}  // namespace engine::gl
