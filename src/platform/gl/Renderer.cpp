/*
 * Draws a frame: the sky, the scene's meshes, its particles, plates and labels, and the interface
 * on top. render first turns the engine's state into sorted instances and quad batches, and only
 * then decides whether they must be drawn, because the offscreen path compares them with what the
 * kept picture was made from. That picture is reused when nothing differs or a panel covers the
 * screen; otherwise drawScene makes it anew. Without an offscreen target the scene goes straight
 * into the window's framebuffer every frame. init has to run before render, with a GL context
 * current, as it creates the batches and the instance buffer that the rest uses.
 */
#include "platform/gl/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ParticleEffect.h"
#include "platform/core/Ui.h"
#include "platform/gl/UiRenderer.h"
#include "platform/render/Looks.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/Shaders.h"

namespace engine::gl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;
namespace {

const glm::vec3 kGroundLight{0.45f, 0.38f, 0.42f};
constexpr float kFogStart = 22.0f, kFogEnd = 80.0f, kFogStrength = 0.6f;

glm::vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// Colours over the scene's buffer keep their coverage in alpha, so the sky can go under them
// afterwards: the colour blends as usual, the alpha adds up as coverage.
void blendOver() {
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that it adds up: 0.5 over 0.5 gives 0.5 + 0.5 * (1 - 0.5) =
    // 0.75, where the colour's factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

MeshInstance instanceFor(const MeshDraw& d, const glm::mat4& model) {
    const Look look = lookFromName(d.material->look);
    MeshInstance i;
    i.model = model;
    // The inverse transpose keeps normals at right angles to surfaces under uneven scaling:
    // doubling x halves a normal's x. The model has to be invertible, so no axis may be scaled to
    // zero.
    i.normal = glm::transpose(glm::inverse(glm::mat3(model)));
    i.colour = {d.material->color.r, d.material->color.g, d.material->color.b, layerOpacity(d.material->color.a)};
    i.secondary = {secondaryColour(look, d.material->secondary), 1.0f};
    // Only the colour is multiplied; the opacity stays, as it decides later between the solid and
    // the see-through list.
    if (look == Look::Tinted) i.colour = {glm::vec3(i.colour) * glm::vec3(i.secondary), i.colour.a};
    i.params = {static_cast<float>(look), static_cast<float>(motionOf(*d.mesh)), d.phase,
                static_cast<float>(finishOf(*d.mesh))};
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
    // Cameras here look along +z with +x to their right, but lookAt builds a right-handed view in
    // which that +x comes out on the left. Flipping x puts it back, and also reverses the winding
    // of every face, which drawMeshes has to allow for.
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), {-1.0f, 1.0f, 1.0f});
    // The limits here and below keep the projection finite: no opening of 0 or 180 degrees, no
    // zero aspect from a window without width, and a far plane at least twice as far as the near
    // one. Near 0.3 with far 0.2 gives a far plane of 0.6.
    const float fov = glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f));
    const float nearPlane = std::max(camera.nearPlane, 0.001f);
    const float farPlane = std::max(camera.farPlane, nearPlane * 2.0f);
    v.viewProjection = glm::perspective(fov, std::max(aspect, 0.01f), nearPlane, farPlane) * mirror * look;
    return v;
}

// Leans left, up and back towards the viewer; a camera without rotation gives about (-0.35, 0.55,
// -0.75).
glm::vec3 keyLightDirection(const View& view) {
    // A light fixed in the world lit the tower from behind once the camera stood on the far
    // side of it; tied to the view, the visible side is always the lit one.
    return glm::normalize(-0.35f * view.right + 0.55f * view.up - 0.75f * view.forward);
}

// A sample count of 0 means no buffer of its own, so the scene goes into the window's framebuffer.
// The stored count is still at least 1, which keeps the target's settings valid.
Renderer::Renderer(const SceneBuffer& buffer)
    : ownBuffer_(buffer.samples > 0),
      samples_(std::max(buffer.samples, 1)),
      pixelBudget_(buffer.pixelBudget),
      target_(std::max(buffer.samples, 1), buffer.resolve) {}

// Dense screens get at most 2 samples: 4 becomes 2, and 1 stays 1. samples_ itself is left alone,
// so a later density below 2 brings the full count back.
void Renderer::setPixelDensity(float density) { target_.setWanted(density >= 2.0f ? std::min(samples_, 2) : samples_); }

Renderer::~Renderer() {
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
}

// Each step stands before "&& ok", so one failure does not stop the others from being tried and
// the result still tells of it. The batches are made here and not in the constructor because
// creating one already calls GL.
bool Renderer::init(const std::string& fontPath) {
    bool ok = meshPlain_.build("mesh", shaders::meshVertex(), shaders::meshFragment(false));
    ok = meshBall_.build("ball", shaders::meshVertex(), shaders::meshFragment(true)) && ok;
    for (int i = 0; i < shaders::kQuadPrograms; ++i)
        ok = quadPrograms_[static_cast<std::size_t>(i)].build(
                 "quad " + std::to_string(i), shaders::quadVertex(),
                 shaders::quadFragment(static_cast<shaders::QuadProgram>(i))) &&
             ok;
    ok = text_.load(fontPath) && ok;
    glGenBuffers(1, &instanceBuffer_);
    backgroundQuads_ = std::make_unique<QuadBatch>();
    worldQuads_ = std::make_unique<QuadBatch>();
    uiQuads_ = std::make_unique<QuadBatch>(QuadBatch::Order::JoinDisjoint);
    opaque_.reserve(1024);
    transparent_.reserve(256);
    checkErrors();
    return ok;
}

RenderStats Renderer::render(const Engine& engine, int width, int height, const std::vector<UiElement>& ui,
                             const CanvasFrame& frame) {
    stats_ = {};
    const GameObject* cameraObject = engine.mainCamera();
    const Camera* camera = cameraObject ? cameraObject->getComponent<Camera>() : nullptr;
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    View view;
    // Without a camera the view keeps its defaults and the scene is collected without a frustum;
    // meshes and world quads are then neither prepared nor drawn, leaving the sky and the
    // interface.
    if (camera)
        view = cameraView(cameraObject->transform.position(), cameraObject->transform.rotation(), *camera, w / h);
    const Frustum seen(view.viewProjection);
    collectScene(engine, scene_, camera ? &seen : nullptr);
    const Sky sky(camera ? rgb(camera->background) : glm::vec3(0.55f, 0.75f, 0.95f), scene_.sky);
    const float time = static_cast<float>(engine.time());

    const glm::ivec2 sceneSize = SceneTarget::sizeFor(width, height, pixelBudget_);
    std::string why;
    const bool offscreen = ownBuffer_ && target_.prepare(sceneSize, {width, height}, why);
    if (!targetReported_) {
        targetReported_ = true;
        if (!offscreen) straightSamples_ = framebufferSamples();
        if (!ownBuffer_)
            Log::info("renderer: the scene is drawn straight into the framebuffer, with " +
                      std::to_string(straightSamples_) + " samples a pixel");
        else if (offscreen)
            Log::info("renderer: the scene is drawn with " + std::to_string(target_.samples()) + " samples a pixel" +
                      (target_.samples() > 1 && target_.resolve() == SceneTarget::Resolve::ByBlit
                           ? " (resolved by a blit)"
                           : "") +
                      ", in one piece at " + std::to_string(sceneSize.x) + "x" + std::to_string(sceneSize.y) +
                      (sceneSize == glm::ivec2(width, height)
                           ? ""
                           : ", scaled up to " + std::to_string(width) + "x" + std::to_string(height)));
        else
            Log::error("renderer: " + why + "; the scene is drawn straight into the window");
    }
    stats_.sceneWidth = offscreen ? sceneSize.x : width;
    stats_.sceneHeight = offscreen ? sceneSize.y : height;
    stats_.samples = offscreen ? target_.samples() : straightSamples_;

    // Done even if the picture ends up reused, since the instances and quads made here are what
    // the comparison looks at.
    if (camera) {
        prepareMeshes(view);
        prepareWorldQuads(engine, view);
    }
    // Bottom is the height and top is 0, so screen quads count pixels from the top left with y
    // down.
    const glm::mat4 screen = glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f);
    if (offscreen) {
        // Only the stars join the batch on this path. The gradient goes to the target as kSkySteps
        // + 1 colours, evenly spaced from 0 to 1 with both ends included.
        sky.addStars(*backgroundQuads_, w, h, time);
        SceneTarget::SkyGradient gradient;
        for (int i = 0; i <= SceneTarget::kSkySteps; ++i)
            gradient[static_cast<std::size_t>(i)] = sky.colourAt(static_cast<float>(i) / SceneTarget::kSkySteps);
        target_.setSky(gradient);
        next_.generation = target_.generation();
        next_.viewProjection = view.viewProjection;
        next_.position = view.position;
        next_.time = time;
        next_.fog = sky.fogColour();
        next_.shadow = {scene_.shadow.position.x, scene_.shadow.position.z, scene_.shadow.radius,
                        scene_.shadow.strength};
        next_.shadowHeight = scene_.shadow.receiverHeight;
        next_.withCamera = camera != nullptr;
        next_.instances = upload_;
        next_.opaque = opaque_.size();
        next_.background = backgroundQuads_->vertices();
        next_.world = worldQuads_->vertices();
        // Under a backdrop over the whole screen the scene only shows dimmed: the picture drawn
        // when the panel came up stands for it until the panel goes.
        const bool held = coveredByPanel(ui, frame) && drawn_.generation == target_.generation();
        // A held picture leaves drawn_ as it was, still describing what the target contains. Once
        // the panel goes, the new state is compared with that, so a scene that moved on underneath
        // is drawn again.
        stats_.sceneReused = held || next_.matches(drawn_);
        if (!stats_.sceneReused) {
            target_.begin(sceneSize, {width, height}, why);
            drawScene(screen, view.viewProjection, camera != nullptr, view, sky.fogColour(), time);
            // Swapped only after drawing, so that drawn_ matches the target's contents. The old
            // vectors pass to next_, which can fill their storage again next frame.
            std::swap(drawn_, next_);
        }
        target_.finish(!stats_.sceneReused);
        ++stats_.drawCalls;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        // Clearing depth obeys the depth mask, so writes must be on first or the last frame's
        // depth would stay.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        sky.addTo(*backgroundQuads_, w, h, time);
        drawScene(screen, view.viewProjection, camera != nullptr, view, sky.fogColour(), time);
    }
    // drawBatch keeps its quads and a reused frame draws none, so both batches are emptied here;
    // otherwise the next frame would add to them and never match.
    backgroundQuads_->clear();
    worldQuads_->clear();
    // The scene may have been drawn at a smaller size, while the interface needs the full window.
    glViewport(0, 0, width, height);
    drawUi(engine, width, height, ui, frame);
    checkErrors();
    // Glyphs no text has asked for yet, a little after each frame until the atlas is whole.
    text_.bakeBetweenFrames();
    return stats_;
}

// One element has to do it alone: a plain image without a sprite, opaque enough and completely
// filled, whose visible part contains the whole canvas. Two halves side by side do not count, nor
// does a panel that its clip cuts short.
bool coveredByPanel(const std::vector<UiElement>& ui, const CanvasFrame& frame) {
    const UiRect whole = frame.whole();
    for (const UiElement& e : ui) {
        if (!e.image || !e.image->sprite.empty() || e.image->color.a < kCoveringAlpha || e.image->fillAmount < 1.0f)
            continue;
        const UiRect r = e.visibleRect();
        if (r.min.x <= whole.min.x && r.min.y <= whole.min.y && r.max().x >= whole.max().x &&
            r.max().y >= whole.max().y)
            return true;
    }
    return false;
}

bool Renderer::DrawnScene::matches(const DrawnScene& o) const {
    // Compares raw bytes, after the sizes, and skips empty vectors because their data pointer may
    // be null. A difference that cannot be seen, such as -0.0 against 0.0, costs no more than a
    // redraw.
    const auto same = []<class T>(const std::vector<T>& a, const std::vector<T>& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
    };
    // Time is part of the state, so a running clock makes each frame differ; a match needs the
    // clock to stand still as well. The cheap fields come first and spare the long vectors when
    // one of them differs.
    return generation == o.generation && viewProjection == o.viewProjection && position == o.position &&
           time == o.time && fog == o.fog && shadow == o.shadow && shadowHeight == o.shadowHeight &&
           withCamera == o.withCamera && opaque == o.opaque && same(instances, o.instances) &&
           same(background, o.background) && same(world, o.world);
}

// The order carries the picture: the background ignores depth and writes none, so that anything
// later covers it; the meshes then fill the depth buffer, and the world quads are tested against
// it.
void Renderer::drawScene(const glm::mat4& screen, const glm::mat4& viewProjection, bool withCamera, const View& view,
                         const glm::vec3& fog, float time) {
    if (!backgroundQuads_->empty()) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        blendOver();
        stats_.drawCalls += drawBatch(*backgroundQuads_, screen);
    }
    if (!withCamera) return;
    drawMeshes(viewProjection, view, fog, time);
    if (!worldQuads_->empty()) {
        glEnable(GL_DEPTH_TEST);
        // World quads are hidden by solid meshes but write no depth themselves, so the clear
        // corners of one cannot cut holes into the next.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        blendOver();
        stats_.drawCalls += drawBatch(*worldQuads_, viewProjection);
        glDepthMask(GL_TRUE);
    }
}

// For batches refilled within a frame, as the interface's is; the scene's batches go through
// drawBatch and are cleared by render.
int Renderer::flush(QuadBatch& batch, const glm::mat4& matrix) {
    const int calls = drawBatch(batch, matrix);
    batch.clear();
    return calls;
}

int Renderer::drawBatch(QuadBatch& batch, const glm::mat4& matrix) {
    std::array<const ShaderProgram*, shaders::kQuadPrograms> programs{};
    // The batch looks programs up by the number of their QuadProgram, which is also the order in
    // which init built them.
    for (std::size_t i = 0; i < programs.size(); ++i) programs[i] = &quadPrograms_[i];
    // Unit 0 has to match the value that QuadBatch::draw gives uAtlas.
    text_.bindAtlas(GL_TEXTURE0);
    return batch.draw(programs, matrix);
}

void Renderer::setMeshUniforms(const ShaderProgram& program, const glm::mat4& viewProjection, const View& view,
                               const glm::vec3& fog, float time) const {
    program.use();
    program.set("uViewProjection", viewProjection);
    program.set("uTime", time);
    program.set("uCameraPosition", view.position);
    program.set("uLightDirection", keyLightDirection(view));
    // A quarter of the fog's colour tints the light from above: fog with a red of 0.55 gives 0.95
    // * 0.75 + 0.55 * 0.25 = 0.85.
    program.set("uSkyLight", glm::mix(glm::vec3(0.95f, 0.97f, 1.0f), fog, 0.25f));
    program.set("uGroundLight", kGroundLight);
    program.set("uFogColour", fog);
    program.set("uFog", glm::vec3(kFogStart, kFogEnd, kFogStrength));
    const ShadowBlob& b = scene_.shadow;
    program.set("uShadow", glm::vec4(b.position.x, b.position.z, b.radius, b.strength));
    program.set("uShadowHeight", b.receiverHeight);
}

// Leaves three lists in step: opaque_ and transparent_ for the draw calls, and upload_ with the
// same instances in the same order, as the GPU and DrawnScene see them.
void Renderer::prepareMeshes(const View& view) {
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
        // Fully clear copies are dropped without counting as culled. Of the rest, an alpha of 0.5
        // goes to the see-through list, while 0.9995 still counts as solid.
        if (instance.colour.a <= 0.0f) continue;
        (instance.colour.a < 0.999f ? transparent_ : opaque_)
            .push_back({instance, mesh, isBallLook(lookFromName(d.material->look)), slack});
    }
    stats_.meshInstances = static_cast<int>(opaque_.size() + transparent_.size());
    // By program and mesh, so each mesh's copies go in one call, and within a mesh from the bottom up.
    std::stable_sort(opaque_.begin(), opaque_.end(), [](const Drawn& a, const Drawn& b) {
        // Plain meshes come before balls, so the solid list changes program at most once. Copies
        // at equal height keep the order they were collected in, which keeps the uploaded bytes
        // the same for an unchanged list.
        if (a.ball != b.ball) return b.ball;
        if (a.mesh != b.mesh) return a.mesh->serial() < b.mesh->serial();
        return a.instance.model[3].y < b.instance.model[3].y;
    });
    // See-through meshes go far to near, over the solid ones, without hiding each other.
    const auto distance = [&](const Drawn& d) { return glm::distance(glm::vec3(d.instance.model[3]), view.position); };
    // The distance is measured to each model's origin, not to its nearest point, so large meshes
    // that overlap are ordered by their origins alone.
    std::sort(transparent_.begin(), transparent_.end(),
              [&](const Drawn& a, const Drawn& b) { return distance(a) > distance(b); });

    // One upload for the frame, the solid meshes first.
    upload_.clear();
    // drawMeshes counts on this order: with 5 solid and 2 see-through meshes, the second list
    // starts at instance 5.
    for (const Drawn& d : opaque_) upload_.push_back(d.instance);
    for (const Drawn& d : transparent_) upload_.push_back(d.instance);
    if (upload_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const std::size_t bytes = upload_.size() * sizeof(MeshInstance);
    // Grows to twice the need, so 10 instances make room for 20; smaller frames overwrite the
    // front of the same storage.
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_.data());
}

void Renderer::drawMeshes(const glm::mat4& viewProjection, const View& view, const glm::vec3& fog, float time) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the mirrored view turns counter-clockwise faces clockwise
    glDisable(GL_BLEND);
    drawInstances(opaque_, 0, viewProjection, view, fog, time);
    // From here copies are blended over the finished solid ones, still tested against their depth,
    // which is why the solid list has to go first.
    blendOver();
    glDepthMask(GL_FALSE);
    drawInstances(transparent_, opaque_.size(), viewProjection, view, fog, time);
    glDepthMask(GL_TRUE);
    // Back to GL's default winding, so the reversed one does not reach later drawing.
    glFrontFace(GL_CCW);
}

// The offset is where this list begins in the instance buffer. A list of meshes A, A, B becomes
// two calls, with 2 copies and 1; since only neighbours are joined, a see-through list ordered A,
// B, A takes three.
void Renderer::drawInstances(const std::vector<Drawn>& drawn, std::size_t offset, const glm::mat4& viewProjection,
                             const View& view, const glm::vec3& fog, float time) {
    // One call per run of copies of a mesh; what the view can't see was left out already.
    int program = -1;
    for (std::size_t first = 0; first < drawn.size();) {
        std::size_t last = first + 1;
        while (last < drawn.size() && drawn[last].mesh == drawn[first].mesh && drawn[last].ball == drawn[first].ball)
            ++last;
        // Starts at -1, which matches neither program, so the first run sets the uniforms. After
        // that they are set only on a change, which can happen repeatedly in the see-through list
        // because it is sorted by distance.
        if (program != static_cast<int>(drawn[first].ball)) {
            program = static_cast<int>(drawn[first].ball);
            setMeshUniforms(drawn[first].ball ? meshBall_ : meshPlain_, viewProjection, view, fog, time);
        }
        drawn[first].mesh->draw(instanceBuffer_, offset + first, last - first);
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(drawn[first].mesh->triangles() * (last - first));
        first = last;
    }
}

// The batch keeps the order of adding, and nothing here writes depth, so labels come out over the
// plates and plates over the particles.
void Renderer::prepareWorldQuads(const Engine& engine, const View& view) {
    particles_.clear();
    const double now = engine.time();
    // Forgets effects that have left the scene, so that one coming back starts from the beginning.
    // If seen from 12.0 on, an effect keeps that start at 15.0; gone for a frame and back at 20.0,
    // it starts at 20.0.
    for (auto it = activeSince_.begin(); it != activeSince_.end();) {
        const bool seen = std::any_of(scene_.particles.begin(), scene_.particles.end(),
                                      [&](const ParticleSource& s) { return s.effect == it->first; });
        it = seen ? std::next(it) : activeSince_.erase(it);
    }
    for (const ParticleSource& s : scene_.particles) {
        // Stores the time only for an effect not yet known and otherwise returns the earlier one.
        const double since = activeSince_.try_emplace(s.effect, now).first->second;
        emitParticles(*s.effect, s.position, now, since, particles_);
    }
    stats_.particles = static_cast<int>(particles_.size());

    QuadStyle dot;
    dot.kind = QuadKind::Particle;
    for (const Particle& p : particles_) {
        dot.colour = p.colour;
        // Half the size along the camera's own axes turns the quad to face the viewer from
        // wherever it is seen.
        const glm::vec3 r = view.right * (p.size * 0.5f), u = view.up * (p.size * 0.5f);
        const glm::vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
        worldQuads_->add(corners, {0, 0}, {1, 1}, dot, {1, 1});
    }
    QuadStyle flat;
    for (const WorldSprite& s : scene_.sprites) {
        flat.colour = {rgb(s.colour), layerOpacity(s.colour.a)};
        const glm::vec3 r = view.right * (s.size.x * 0.5f), u = view.up * (s.size.y * 0.5f);
        const glm::vec3 corners[4] = {s.position - r - u, s.position + r - u, s.position + r + u, s.position - r + u};
        // Flat pictures in the scene are pills (a name's plate), their ends half their height round.
        flat.cornerRadius = 50.0f * std::min(s.size.x, s.size.y);
        // Plates count 100 pixels to a world unit: one of 2 by 0.5 is 200 by 50 pixels with a
        // corner radius of 25, exactly half its height.
        worldQuads_->add(corners, {0, 0}, {1, 1}, flat, s.size * 100.0f);
    }
    for (const WorldLabel& l : scene_.labels) {
        const Color& c = l.label->color;
        const glm::vec4 colour{c.r, c.g, c.b, layerOpacity(c.a)};
        const glm::vec4 outline = textNeedsOutline(colour) ? glm::vec4(0.08f, 0.04f, 0.12f, 0.14f) : glm::vec4(0.0f);
        text_.addWorldText(*worldQuads_, l.label->text, l.position, view.right, view.up, l.label->fontSize / 100.0f,
                           l.label->bold, l.label->align, colour, outline);
    }
}

void Renderer::drawUi(const Engine& engine, int width, int height, const std::vector<UiElement>& ui,
                      const CanvasFrame& frame) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const glm::mat4 screen = glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f);
    stats_.uiQuads = 0;
    // Scroll views cut what they hold with the scissor, so the batch is drawn in runs by clip.
    auto drawRun = [&] {
        // Counted before the flush, which empties the batch; the total adds up over all the runs
        // of a frame.
        stats_.uiQuads += static_cast<int>(uiQuads_->quadCount());
        stats_.drawCalls += flush(*uiQuads_, screen);
    };
    addUi(*uiQuads_, ui, frame, engine.resources(), text_, drawRun);
    // Quads added after the last change of clip are still waiting here.
    if (!uiQuads_->empty()) drawRun();
}

// A framebuffer without multisampling reports 0 samples, given back as 1. The question is about
// the bound framebuffer, so the window's is bound first and stays bound.
int Renderer::framebufferSamples() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    return std::max(1, static_cast<int>(samples));
}

void Renderer::checkErrors() {
    // Reads until GL has no error left, even once the log limit is reached, so that an old error
    // is not taken for one from the next frame.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        // A broken state repeats every frame; the first few reports say enough.
        if (errorsLogged_++ < 20) {
            char line[64];
            std::snprintf(line, sizeof line, "renderer: OpenGL error 0x%04X", e);
            Log::error(line);
        }
    }
}

}  // namespace engine::gl
