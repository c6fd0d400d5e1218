/*
 * Gathers coloured, textured quads on the CPU and draws them with as few GL calls as their order
 * allows. add puts four vertices at the end of one shared list and files the quad under a run, a
 * group drawn by one program in one call. draw uploads vertices and indices only when something
 * changed since the last upload, then walks the runs in order; flush does the same and empties the
 * batch. A quad's number is its place in the vertex list divided by four, and the index lists rely
 * on that. Everything except filling and clearing needs a current GL context.
 */
#include "platform/gl/QuadBatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/gl/ShaderProgram.h"

namespace engine::gl {
namespace {

const void* offsetOf(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

// The fill method matters only to kinds without a case of their own: a Rect with method 3 goes to
// Icon, with method 0 to Basic, while a Flat quad stays Flat whatever its method.
shaders::QuadProgram programFor(const QuadStyle& style) {
    switch (style.kind) {
        case QuadKind::BallPreview:
            return shaders::QuadProgram::Ball;
        case QuadKind::CoinIcon:
        case QuadKind::ChestIcon:
        case QuadKind::LockIcon:
            return shaders::QuadProgram::Icon;
        case QuadKind::Flat:
            return shaders::QuadProgram::Flat;
        default:
            return style.fillMethod == 3 ? shaders::QuadProgram::Icon : shaders::QuadProgram::Basic;
    }
}

namespace {

// Boxes hold min x, min y, max x, max y and must meet on both axes: {0,0,10,10} and {11,0,20,10}
// fail because 11 <= 10 is false.
bool touches(const glm::vec4& a, const glm::vec4& b) { return a.x <= b.z && b.x <= a.z && a.y <= b.w && b.y <= a.w; }

}  // namespace

QuadBatch::QuadBatch(Order order) : order_(order) {
    vertices_.reserve(4096);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto stride = static_cast<GLsizei>(sizeof(QuadVertex));
    const struct {
        GLint size;
        std::size_t offset;
    } attributes[] = {{3, offsetof(QuadVertex, position)}, {2, offsetof(QuadVertex, uv)},
                      {4, offsetof(QuadVertex, colour)},   {4, offsetof(QuadVertex, secondary)},
                      {4, offsetof(QuadVertex, params)},   {2, offsetof(QuadVertex, size)}};
    for (GLuint i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, stride, offsetOf(attributes[i].offset));
    }
    // The vertex array keeps the attribute layout and the index buffer binding, so it is released
    // here before code elsewhere binds an index buffer and changes it.
    glBindVertexArray(0);
}

QuadBatch::~QuadBatch() {
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
}

void QuadBatch::add(const glm::vec3 corners[4], glm::vec2 uvMin, glm::vec2 uvMax, const QuadStyle& style,
                    glm::vec2 sizePx) {
    const glm::vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
    // Circles are rectangles rounded all the way.
    const float radius = style.kind == QuadKind::Circle ? 1e6f : style.cornerRadius;
    const QuadKind kind = style.kind == QuadKind::Circle ? QuadKind::Rect : style.kind;
    const glm::vec4 params{static_cast<float>(kind), radius, static_cast<float>(style.fillMethod), style.fillAmount};
    const shaders::QuadProgram program = programFor(style);
    // Also makes a batch that was already drawn upload again, since its buffers lack this quad.
    uploaded_ = false;
    // Taken before the vertices go in: with 8 held, this is quad 2 and owns vertices 8 to 11.
    const std::size_t quad = vertices_.size() / 4;
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({corners[i], uvs[i], style.colour, style.secondary, params, sizePx});
    if (order_ == Order::AsAdded) {
        if (runs_.empty() || runs_.back().program != program) runs_.push_back({program, quad, 0, {}, {}, {}});
        ++runs_.back().quads;
        return;
    }
    glm::vec4 box(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
    for (int i = 1; i < 4; ++i)
        box = {std::min(box.x, corners[i].x), std::min(box.y, corners[i].y), std::max(box.z, corners[i].x),
               std::max(box.w, corners[i].y)};
    Run* run = joinable(program, box);
    if (!run) {
        // The first quad given here is provisional for a joining batch, because draw works it out
        // anew. The run's box starts as this quad's own, so the origin never stretches it.
        runs_.push_back({program, quad, 0, {}, {}, box});
        run = &runs_.back();
    }
    ++run->quads;
    run->members.push_back(static_cast<std::uint32_t>(quad));
    run->boxes.push_back(box);
    run->box = {std::min(run->box.x, box.x), std::min(run->box.y, box.y), std::max(run->box.z, box.z),
                std::max(run->box.w, box.w)};
}

// Goes from the newest run back, since joining an older run means being drawn before the later
// ones. With Basic at x 0 to 10 and Icon at 20 to 30, a Basic quad at 40 to 50 passes the Icon run
// and joins the first; at 25 to 35 it would start a new run. The pointer holds only until runs_
// grows.
QuadBatch::Run* QuadBatch::joinable(shaders::QuadProgram program, const glm::vec4& box) {
    for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
        if (run->program == program) return &*run;
        // Touching edges count: a quad whose edge meets another's could share a pixel with it.
        if (!touches(run->box, box)) continue;
        for (const glm::vec4& other : run->boxes)
            if (touches(other, box)) return nullptr;
    }
    return nullptr;
}

// Relies on add putting the new vertices last whichever run the quad joined, so the colours can be
// written over the final four.
void QuadBatch::addShaded(const glm::vec3 corners[4], const glm::vec4 colours[4]) {
    QuadStyle flat;
    flat.kind = QuadKind::Flat;
    add(corners, {0, 0}, {1, 1}, flat, {1, 1});
    for (int i = 0; i < 4; ++i) vertices_[vertices_.size() - 4 + static_cast<std::size_t>(i)].colour = colours[i];
}

// With y down, the bottom edge is the larger y: {10, 20, 100, 50} starts at bottom-left (10, 70)
// and has its top-right at (110, 20).
void QuadBatch::addScreenRect(const glm::vec4& r, const QuadStyle& style, glm::vec2 uvMin, glm::vec2 uvMax) {
    const glm::vec3 corners[4] = {
        {r.x, r.y + r.w, 0.0f}, {r.x + r.z, r.y + r.w, 0.0f}, {r.x + r.z, r.y, 0.0f}, {r.x, r.y, 0.0f}};
    add(corners, uvMin, uvMax, style, {r.z, r.w});
}

int QuadBatch::flush(const std::array<const ShaderProgram*, shaders::kQuadPrograms>& programs,
                     const glm::mat4& matrix) {
    const int calls = draw(programs, matrix);
    clear();
    return calls;
}

void QuadBatch::clear() {
    vertices_.clear();
    runs_.clear();
    uploaded_ = false;
}

int QuadBatch::draw(const std::array<const ShaderProgram*, shaders::kQuadPrograms>& programs, const glm::mat4& matrix) {
    if (vertices_.empty()) return 0;
    const std::size_t quads = vertices_.size() / 4;
    glBindVertexArray(vao_);
    if (!uploaded_ && order_ == Order::JoinDisjoint) {
        // Each run's quads one after another in the index list, so that a run is one call.
        std::vector<std::uint32_t> indices;
        indices.reserve(quads * 6);
        std::size_t first = 0;
        // Runs with members {0, 2} and {1} get first quads 0 and 2, and the index list names quads
        // 0, 2, 1.
        for (Run& run : runs_) {
            run.firstQuad = first;
            first += run.members.size();
            for (const std::uint32_t q : run.members)
                for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STREAM_DRAW);
        indexCapacity_ = 0;
    }
    if (!uploaded_) {
        // Quads in order always need the same index pattern, so it is rebuilt only when outgrown:
        // 100 quads need 600 indices and make room for 1200.
        if (order_ == Order::AsAdded && quads * 6 > indexCapacity_) {
            indexCapacity_ = quads * 6 * 2;
            std::vector<std::uint32_t> indices;
            indices.reserve(indexCapacity_);
            for (std::uint32_t q = 0; q < indexCapacity_ / 6; ++q)
                for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                         indices.data(), GL_STATIC_DRAW);
        }
        // The array buffer binding is not part of the vertex array, so it must be set again before
        // the upload.
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        const std::size_t bytes = vertices_.size() * sizeof(QuadVertex);
        if (bytes > vboCapacity_) {
            vboCapacity_ = bytes * 2;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
        uploaded_ = true;
    }
    // Uniforms stay with their program, so one setting per program serves all its runs in this
    // draw.
    std::array<bool, shaders::kQuadPrograms> prepared{};
    for (const Run& run : runs_) {
        const auto index = static_cast<std::size_t>(run.program);
        const ShaderProgram& program = *programs[index];
        program.use();
        if (!prepared[index]) {
            program.set("uMatrix", matrix);
            program.set("uAtlas", 0);
            prepared[index] = true;
        }
        // The offset is in bytes: a run starting at quad 2 begins at 2 * 6 * 4 = 48.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quads * 6), GL_UNSIGNED_INT,
                       offsetOf(run.firstQuad * 6 * sizeof(std::uint32_t)));
    }
    return static_cast<int>(runs_.size());
}

}  // namespace engine::gl
