/*
 * Draws one frame with OpenGL in a fixed order: sky, meshes, camera-facing quads in the world,
 * then the interface. init must run first with a GL context current, as it makes the programs,
 * instance buffer and quad batches that render uses. render collects the scene once into scene_,
 * which the world passes read, and the sky pass hands its fog colour to the meshes. Without a
 * camera only the sky and the interface are drawn. The passes share GL state and stats_, so each
 * sets the blending, depth test and culling it needs.
 */
#include "platform/sdl/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ParticleEffect.h"
#include "platform/core/Ui.h"
#include "platform/render/Looks.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/Shaders.h"
#include "platform/sdl/Sky.h"
#include "platform/sdl/UiRenderer.h"

namespace engine::sdl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;
namespace {

const glm::vec3 kGroundLight{0.45f, 0.38f, 0.42f};
constexpr float kFogStart = 22.0f, kFogEnd = 80.0f, kFogStrength = 0.6f;

glm::vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }


MeshInstance instanceFor(const MeshDraw& d, const glm::mat4& model) {
    const Look look = lookFromName(d.material->look);
    MeshInstance i;
    i.model = model;
    // The inverse transpose keeps normals at right angles to their surface under uneven scaling:
    // stretching x by 2 halves a normal's x.
    i.normal = glm::transpose(glm::inverse(glm::mat3(model)));
    i.colour = {d.material->color.r, d.material->color.g, d.material->color.b, layerOpacity(d.material->color.a)};
    i.secondary = {secondaryColour(look, d.material->secondary), 1.0f};
    // Packed as look, motion, phase and finish. drawMeshes reads the first one back: any look
    // above 0 goes to the ball program.
    i.params = {static_cast<float>(look), static_cast<float>(motionOf(*d.mesh)), d.phase, static_cast<float>(finishOf(*d.mesh))};
    return i;
}

}  // namespace

View cameraView(const glm::vec3& position, const glm::quat& rotation, const Camera& camera, float aspect) {
    View v;
    v.position = position;
    const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    v.forward = forward;
    v.up = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    v.right = rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::mat4 look = glm::lookAt(position, position + forward, v.up);
    // The camera looks along its own +z with +x to the right, but lookAt facing +z puts world +x
    // on the left of the screen. Flipping x after it sets that right, and also reverses the
    // winding of every face, which drawMeshes has to allow for.
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), {-1.0f, 1.0f, 1.0f});
    const float fov = glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f));
    const float nearPlane = std::max(camera.nearPlane, 0.001f);
    // The limits keep the projection finite: a near plane of 0.3 with a far plane of 0.1 gives a
    // far plane of 0.6, so the two can't meet or swap.
    const float farPlane = std::max(camera.farPlane, nearPlane * 2.0f);
    v.viewProjection = glm::perspective(fov, std::max(aspect, 0.01f), nearPlane, farPlane) * mirror * look;
    return v;
}

// For an unrotated camera the sum is (-0.35, 0.55, -0.75) before normalizing: left, up and back
// towards the eye.
glm::vec3 keyLightDirection(const View& view) {
    // A light fixed in the world lit the tower from behind once the camera stood on the far
    // side of it; tied to the view, the visible side is always the lit one.
    return glm::normalize(-0.35f * view.right + 0.55f * view.up - 0.75f * view.forward);
}

Renderer::Renderer() = default;

Renderer::~Renderer() {
    // The GL context that made the buffer must still be current here.
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
}

bool Renderer::init(const std::string& fontPath) {
    bool ok = meshPlain_.build("mesh", shaders::meshVertex(), shaders::meshFragment(false));
    // The build stands to the left of && so that it runs even when an earlier one failed; the
    // calls below keep to the same order.
    ok = meshBall_.build("ball", shaders::meshVertex(), shaders::meshFragment(true)) && ok;
    for (int i = 0; i < shaders::kQuadPrograms; ++i)
        ok = quadPrograms_[static_cast<std::size_t>(i)].build("quad " + std::to_string(i), shaders::quadVertex(),
                                                              shaders::quadFragment(static_cast<shaders::QuadProgram>(i))) &&
             ok;
    ok = text_.load(fontPath) && ok;
    glGenBuffers(1, &instanceBuffer_);
    backgroundQuads_ = std::make_unique<QuadBatch>();
    worldQuads_ = std::make_unique<QuadBatch>();
    uiQuads_ = std::make_unique<QuadBatch>();
    opaque_.reserve(1024);
    transparent_.reserve(256);
    checkErrors();
    return ok;
}

RenderStats Renderer::render(const Engine& engine, int width, int height, const std::vector<UiElement>& ui, const CanvasFrame& frame) {
    stats_ = {};
    glViewport(0, 0, width, height);
    // glClear obeys the depth mask, so depth writes must be on or the old depths would survive the
    // clear.
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    collectScene(engine, scene_);
    const GameObject* cameraObject = engine.mainCamera();
    const Camera* camera = cameraObject ? cameraObject->getComponent<Camera>() : nullptr;
    const glm::vec3 fog = drawSky(engine, camera, width, height);
    if (camera) {
        const View view = cameraView(cameraObject->transform.position(), cameraObject->transform.rotation(), *camera,
                                     static_cast<float>(width) / static_cast<float>(height));
        drawMeshes(view, fog, static_cast<float>(engine.time()));
        drawWorldQuads(engine, view);
    }
    drawUi(engine, width, height, ui, frame);
    checkErrors();
    return stats_;
}

// Draws a batch with the shared quad programs and returns the number of draw calls for stats_. The
// font atlas is bound each time because text goes through the same batches as plain quads.
int Renderer::flush(QuadBatch& batch, const glm::mat4& matrix) {
    std::array<const ShaderProgram*, shaders::kQuadPrograms> programs{};
    for (std::size_t i = 0; i < programs.size(); ++i) programs[i] = &quadPrograms_[i];
    text_.bindAtlas(GL_TEXTURE0);
    return batch.flush(programs, matrix);
}

glm::vec3 Renderer::drawSky(const Engine& engine, const Camera* camera, int width, int height) {
    const glm::vec3 background = camera ? rgb(camera->background) : glm::vec3(0.55f, 0.75f, 0.95f);
    const Sky sky(background, scene_.sky);
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    sky.addTo(*backgroundQuads_, w, h, static_cast<float>(engine.time()));
    // The sky neither tests nor writes depth, so whatever is drawn later covers it, however far
    // away.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Bottom is h and top is 0, so the sky is laid out in pixels with y growing downwards.
    stats_.drawCalls += flush(*backgroundQuads_, glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f));
    return sky.fogColour();
}

void Renderer::setMeshUniforms(const ShaderProgram& program, const View& view, const glm::vec3& fog, float time) const {
    program.use();
    program.set("uViewProjection", view.viewProjection);
    program.set("uTime", time);
    program.set("uCameraPosition", view.position);
    program.set("uLightDirection", keyLightDirection(view));
    // A quarter of the fog colour tints the light from above: fog (0.55, 0.75, 0.95) gives about
    // (0.85, 0.915, 0.988).
    program.set("uSkyLight", glm::mix(glm::vec3(0.95f, 0.97f, 1.0f), fog, 0.25f));
    program.set("uGroundLight", kGroundLight);
    program.set("uFogColour", fog);
    program.set("uFog", glm::vec3(kFogStart, kFogEnd, kFogStrength));
}

// Splits the visible meshes into solid and see-through lists and draws the solid ones first, so
// their depths are in place to hide the see-through ones behind them.
void Renderer::drawMeshes(const View& view, const glm::vec3& fog, float time) {
    opaque_.clear();
    transparent_.clear();
    const Frustum frustum(view.viewProjection);
    for (const MeshDraw& d : scene_.meshes) {
        glm::mat4 model = d.model;
        const GpuMesh* mesh = meshes_.find(*d.mesh, model);
        if (!mesh) continue;
        // Flapping wings and waving cloth reach a little past the mesh's resting shape.
        const float slack = motionOf(*d.mesh) == MeshMotion::None ? 0.0f : 0.35f;
        if (!frustum.sees(mesh->bounds(), model, slack)) {
            ++stats_.culled;
            continue;
        }
        const MeshInstance instance = instanceFor(d, model);
        // A mesh with no opacity goes in neither list and isn't counted as culled. Of the rest, an
        // alpha of 0.95 is blended, while 0.9995 counts as solid and writes depth.
        if (instance.colour.a <= 0.0f) continue;
        (instance.colour.a < 0.999f ? transparent_ : opaque_).push_back({instance, mesh, instance.params.x > 0.5f});
    }
    stats_.meshInstances = static_cast<int>(opaque_.size() + transparent_.size());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the mirrored view turns counter-clockwise faces clockwise
    glDisable(GL_BLEND);
    drawInstances(opaque_, true, view, fog, time);

    // See-through meshes go far to near, over the solid ones, without hiding each other.
    const auto distance = [&](const Drawn& d) { return glm::distance(glm::vec3(d.instance.model[3]), view.position); };
    // Distance is taken to each mesh's origin, the translation column of its model matrix, not to
    // its nearest point.
    std::sort(transparent_.begin(), transparent_.end(), [&](const Drawn& a, const Drawn& b) { return distance(a) > distance(b); });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawInstances(transparent_, false, view, fog, time);
    // Depth writes and winding go back to GL's defaults, since the passes that follow don't expect
    // the mirrored winding.
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
}

// Uploads all instances at once, then makes one draw call for each run of neighbours with the same
// mesh and program. Meshes A, B, A take three calls as they stand, but two once sorted. The
// see-through list must pass false, because grouping by mesh would undo its far-to-near order.
void Renderer::drawInstances(std::vector<Drawn>& drawn, bool sortByMesh, const View& view, const glm::vec3& fog, float time) {
    if (drawn.empty()) return;
    if (sortByMesh)
        std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) {
            // Plain meshes come before balls, so the program changes at most once. std::less gives
            // pointers a dependable order, which a bare < doesn't promise for unrelated objects.
            return a.ball != b.ball ? b.ball : std::less<const GpuMesh*>()(a.mesh, b.mesh);
        });
    // Filled only after the sort, so that an index into drawn is also the instance's place in the
    // buffer.
    upload_.clear();
    for (const Drawn& d : drawn) upload_.push_back(d.instance);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const std::size_t bytes = upload_.size() * sizeof(MeshInstance);
    if (bytes > instanceCapacity_) {
        // Twice the need is allocated, so a list that grows slowly doesn't reallocate every frame:
        // 10 kB of instances makes room for 20 kB.
        instanceCapacity_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_.data());
    // Matches neither program (0 plain, 1 ball), so the first run always sets the uniforms.
    int program = -1;
    for (std::size_t first = 0; first < drawn.size();) {
        std::size_t last = first + 1;
        while (last < drawn.size() && drawn[last].mesh == drawn[first].mesh && drawn[last].ball == drawn[first].ball) ++last;
        if (program != static_cast<int>(drawn[first].ball)) {
            program = static_cast<int>(drawn[first].ball);
            setMeshUniforms(drawn[first].ball ? meshBall_ : meshPlain_, view, fog, time);
        }
        drawn[first].mesh->draw(instanceBuffer_, first, last - first);
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(drawn[first].mesh->triangles() * (last - first));
        first = last;
    }
}

void Renderer::drawWorldQuads(const Engine& engine, const View& view) {
    particles_.clear();
    const double now = engine.time();
    // An effect that has left the scene is forgotten, so if it comes back its start time is taken
    // afresh.
    for (auto it = activeSince_.begin(); it != activeSince_.end();) {
        const bool seen = std::any_of(scene_.particles.begin(), scene_.particles.end(),
                                      [&](const ParticleSource& s) { return s.effect == it->first; });
        it = seen ? std::next(it) : activeSince_.erase(it);
    }
    for (const ParticleSource& s : scene_.particles) {
        // try_emplace leaves an existing time alone: an effect first seen at 4.0 s still gets 4.0
        // when the clock reads 6.5.
        const double since = activeSince_.try_emplace(s.effect, now).first->second;
        emitParticles(*s.effect, s.position, now, since, particles_);
    }
    stats_.particles = static_cast<int>(particles_.size());

    QuadStyle dot;
    dot.kind = QuadKind::Particle;
    for (const Particle& p : particles_) {
        dot.colour = p.colour;
        // Half the size along the camera's right and up axes makes a square that faces the viewer.
        // The corners run from bottom left through bottom right and top right to top left.
        const glm::vec3 r = view.right * (p.size * 0.5f), u = view.up * (p.size * 0.5f);
        const glm::vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
        worldQuads_->add(corners, {0, 0}, {1, 1}, dot, {1, 1});
    }
    QuadStyle flat;
    for (const WorldSprite& s : scene_.sprites) {
        flat.colour = {rgb(s.colour), layerOpacity(s.colour.a)};
        const glm::vec3 r = view.right * (s.size.x * 0.5f), u = view.up * (s.size.y * 0.5f);
        const glm::vec3 corners[4] = {s.position - r - u, s.position + r - u, s.position + r + u, s.position - r + u};
        worldQuads_->add(corners, {0, 0}, {1, 1}, flat, {64, 64});
    }
    for (const WorldLabel& l : scene_.labels) {
        const Color& c = l.label->color;
        text_.addWorldText(*worldQuads_, l.label->text, l.position, view.right, view.up, l.label->fontSize / 100.0f, l.label->bold,
                           l.label->align, {c.r, c.g, c.b, layerOpacity(c.a)});
    }
    if (worldQuads_->empty()) return;
    glEnable(GL_DEPTH_TEST);
    // Meshes in front still hide these quads, but the quads leave no depth, so the transparent
    // edge of one can't cut a hole in another.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    stats_.drawCalls += flush(*worldQuads_, view.viewProjection);
    glDepthMask(GL_TRUE);
}

void Renderer::drawUi(const Engine& engine, int width, int height, const std::vector<UiElement>& ui, const CanvasFrame& frame) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that blending keeps an opaque target opaque: 0.5 over 1 gives
    // 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const glm::mat4 screen = glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f);
    stats_.uiQuads = 0;
    // Scroll views cut what they hold with the scissor, so the batch is drawn in runs by clip.
    auto drawRun = [&] {
        stats_.uiQuads += static_cast<int>(uiQuads_->quadCount());
        stats_.drawCalls += flush(*uiQuads_, screen);
    };
    addUi(*uiQuads_, ui, frame, engine.resources(), text_, drawRun);
    // Draws what was added since the last run that addUi drew itself.
    if (!uiQuads_->empty()) drawRun();
}

void Renderer::checkErrors() {
    // GL can hold several error flags and returns one a call, so they are read until none is left.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        // A broken state repeats every frame; the first few reports say enough.
        if (errorsLogged_++ < 20) {
            char line[64];
            std::snprintf(line, sizeof line, "renderer: OpenGL error 0x%04X", e);
            Log::error(line);
        }
    }
}

}  // namespace engine::sdl
