#pragma once

#include <array>
#include <string>

#include "platform/gl/GlApi.h"
#include <glm/glm.hpp>

#include "platform/gl/ShaderProgram.h"

namespace engine::gl {

// Where the 3D scene is drawn: an offscreen colour and depth buffer of the window's size,
// multisampled so that edges are smooth. The scene goes in over a transparent background (colours
// premultiplied by their coverage); one full-screen pass then averages the samples and lays the
// result over the sky's gradient in the window's picture. The sky thus costs one sample a pixel
// instead of one for every sample, which on a software rasteriser is a good part of the frame.
// The UI (which smooths its own edges) then goes on top. It asks for `wanted` samples and takes
// fewer where the driver refuses them, down to a plain single-sampled buffer.
//
// OpenGL ES 3.0 and WebGL 2 have no multisampled textures: there the samples go into a
// multisampled renderbuffer, which a blit averages into a plain texture before the pass.
//
// The buffers hold at most kMaxPixels (a 540 x 960 picture in one piece): a larger picture is
// drawn in horizontal strips, the scene once for each. At four samples a pixel a whole 1080 x 1920
// buffer takes 50 MB, which a phone's budget (and a software rasteriser's) can't spare; the strips
// cost a little vertex work.
class SceneTarget {
public:
    // The sky's gradient as bands of colour from the bottom to the top: the colours at the
    // band edges, which the pass interpolates (a fetch from a texture costs more).
    static constexpr int kSkySteps = 32;
    using SkyGradient = std::array<glm::vec3, kSkySteps + 1>;
    static constexpr long kMaxPixels = 1080L * 480L;

    // How the samples of a pixel become one colour: in the composite pass, read from a
    // multisampled texture; or by a blit into a plain texture first.
    enum class Resolve { InComposite, ByBlit };
#if RINGHOP_GL_MULTISAMPLE_TEXTURES
    static constexpr Resolve kDefaultResolve = Resolve::InComposite;
#else
    static constexpr Resolve kDefaultResolve = Resolve::ByBlit;
#endif

    // The strips a picture of this size is drawn in (1 up to `maxPixels`).
    static int stripsFor(int width, int height, long maxPixels = kMaxPixels);

    // Where multisampled textures are missing, the samples are resolved by a blit whatever is asked.
    explicit SceneTarget(int wanted, Resolve resolve = kDefaultResolve);
    ~SceneTarget();
    SceneTarget(const SceneTarget&) = delete;
    SceneTarget& operator=(const SceneTarget&) = delete;

    // Makes the buffers for a strip of this size if they aren't (again after a resize), binds
    // them and clears them. False when no offscreen buffer at all can be made; the reason is in
    // `why`.
    bool begin(int width, int height, std::string& why);
    // The sky under the scene for this frame.
    void setSky(const SkyGradient& sky);
    // Lays the strip over the sky into the window's framebuffer, at `rows` rows from `bottom`
    // of a window `windowHeight` tall; the window's framebuffer stays bound.
    void finish(int windowHeight, int bottom, int rows);
    // The samples the buffers have (1 without multisampling), 0 before a begin succeeded.
    int samples() const { return samples_; }
    Resolve resolve() const { return resolve_; }

private:
    bool make(int width, int height, int samples);
    bool buildProgram();
    void release();
    // The samples the composite pass reads a pixel of: 1 once a blit has averaged them.
    int compositeSamples() const { return resolve_ == Resolve::ByBlit ? 1 : samples_; }

    int wanted_;
    Resolve resolve_;
    int samples_ = 0;
    int width_ = 0, height_ = 0;
    // The composite pass reads `colour_`; with a blit, `framebuffer_` draws into the
    // multisampled `samples_` renderbuffer and `resolved_` holds `colour_`.
    GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0, multisampled_ = 0, resolved_ = 0, skyBuffer_ = 0, vao_ = 0;
    ShaderProgram composite_;
    int programSamples_ = 0;
};

}  // namespace engine::gl
