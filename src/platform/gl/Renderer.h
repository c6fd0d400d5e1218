#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/gl/GpuMesh.h"
#include "platform/gl/MeshCache.h"
#include "platform/gl/QuadBatch.h"
#include "platform/gl/SceneTarget.h"
#include "platform/gl/ShaderProgram.h"
#include "platform/gl/Sky.h"
#include "platform/gl/TextRenderer.h"
#include "platform/render/Particles.h"
#include "platform/render/SceneCollector.h"
#include "platform/render/UiLayout.h"

namespace engine {
class Engine;
class Camera;
class ParticleEffect;
}  // namespace engine

namespace engine::gl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;

struct RenderStats {
    int drawCalls = 0;
    int sceneWidth = 0, sceneHeight = 0;  // the scene's own resolution (the window's without a buffer)
    int samples = 0;                      // of the scene's buffer
    bool sceneReused = false;             // the scene drawn for an earlier frame was laid down again
    int meshInstances = 0;
    int triangles = 0;  // of the meshes drawn
    int culled = 0;     // mesh instances left out as wholly off screen
    int particles = 0;
    int uiQuads = 0;
};

// Where the camera is and what it sees, for one frame.
struct View {
    glm::mat4 viewProjection{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
};

// The camera's view for a screen aspect. The engine's world is left-handed (x right, y up,
// z into the screen), so the view mirrors x to keep +x on the right of the screen.
View cameraView(const glm::vec3& position, const glm::quat& rotation, const Camera& camera, float aspect);

// Where the key light comes from (a unit vector towards it): above and a little to the left of
// the viewer, whichever way the camera looks, so the faces the player sees are the lit ones.
glm::vec3 keyLightDirection(const View& view);

// How the scene's buffer is made: the samples it asks for, how they are resolved, and the most
// pixels it holds (a larger window has the scene drawn smaller and scaled up).
struct SceneBuffer {
    // Four samples smooth the edges well; llvmpipe's frame rate and memory stay in budget.
    // None: no buffer of its own, the scene goes straight into the framebuffer it is given, which
    // its owner may multisample (a browser's antialiased canvas).
    int samples = 4;
    SceneTarget::Resolve resolve = SceneTarget::kDefaultResolve;
    long pixelBudget = SceneTarget::kPixelBudget;
};

// A panel's backdrop at least this opaque over the whole screen covers the scene: what moves
// under it is not worth drawing again.
constexpr float kCoveringAlpha = 0.5f;
// Some plain image of the UI at least that opaque lies over the whole screen.
bool coveredByPanel(const std::vector<UiElement>& ui, const CanvasFrame& frame);

// Draws the engine's scene and UI with OpenGL: sky layers, lit meshes, particles, scene
// labels, then the UI canvas.
class Renderer {
public:
    explicit Renderer(const SceneBuffer& buffer = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // False when the shaders or the font can't be made (logged).
    bool init(const std::string& fontPath);
    // Draws one frame into the window's framebuffer of the given size in pixels.
    RenderStats render(const Engine& engine, int width, int height, const std::vector<UiElement>& ui,
                       const CanvasFrame& frame);
    // The samples of the scene's buffer (1: no multisampling), known after the first frame.
    int samples() const { return target_.samples(); }
    // Window pixels per unit of the window's own coordinates (2 on a high-density screen). Where
    // pixels are that small, two samples smooth edges as well as four do on larger ones.
    void setPixelDensity(float density);

private:
    struct Drawn {
        MeshInstance instance;
        const GpuMesh* mesh;
        bool ball;
        float slack;  // how far the shader may move vertices past the mesh's bounds
    };

    void drawScene(const glm::mat4& screen, const glm::mat4& viewProjection, bool withCamera, const View& view,
                   const glm::vec3& fog, float time);
    void prepareMeshes(const View& view);
    void drawMeshes(const glm::mat4& viewProjection, const View& view, const glm::vec3& fog, float time);
    void setMeshUniforms(const ShaderProgram& program, const glm::mat4& viewProjection, const View& view,
                         const glm::vec3& fog, float time) const;
    void drawInstances(const std::vector<Drawn>& drawn, std::size_t offset, const glm::mat4& viewProjection,
                       const View& view, const glm::vec3& fog, float time);
    void prepareWorldQuads(const Engine& engine, const View& view);
    void drawUi(const Engine& engine, int width, int height, const std::vector<UiElement>& ui,
                const CanvasFrame& frame);
    int flush(QuadBatch& batch, const glm::mat4& matrix);
    int drawBatch(QuadBatch& batch, const glm::mat4& matrix);
    void checkErrors();
    // The samples a pixel of the framebuffer the frame ends in (1 without multisampling).
    static int framebufferSamples();

    const bool ownBuffer_;
    const int samples_;
    const long pixelBudget_;
    SceneTarget target_;
    bool targetReported_ = false;
    int straightSamples_ = 1;
    ShaderProgram meshPlain_, meshBall_;
    std::array<ShaderProgram, shaders::kQuadPrograms> quadPrograms_;
    MeshCache meshes_;
    TextRenderer text_;
    std::unique_ptr<QuadBatch> backgroundQuads_, worldQuads_, uiQuads_;
    GLuint instanceBuffer_ = 0;
    std::size_t instanceCapacity_ = 0;
    std::vector<MeshInstance> upload_;

    // What the scene's buffer was last drawn from. A frame that would draw exactly the same (the
    // game held under a pause or an ad's card, say) lays that picture down again instead.
    struct DrawnScene {
        int generation = -1;
        glm::mat4 viewProjection{0.0f};
        glm::vec3 position{0.0f};
        float time = 0.0f;
        glm::vec3 fog{0.0f};
        glm::vec4 shadow{0.0f};  // the ball's shadow: position x and z, radius, strength
        float shadowHeight = 0.0f;
        bool withCamera = false;
        std::vector<MeshInstance> instances;
        std::size_t opaque = 0;
        std::vector<QuadVertex> background, world;
        bool matches(const DrawnScene& other) const;
    };
    DrawnScene drawn_, next_;

    SceneFrame scene_;
    std::vector<Particle> particles_;
    std::unordered_map<const ParticleEffect*, double> activeSince_;
    std::vector<Drawn> opaque_, transparent_;
    RenderStats stats_;
    int errorsLogged_ = 0;
};

}  // namespace engine::gl
