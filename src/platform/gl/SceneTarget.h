#pragma once

#include <array>
#include <string>

#include <glm/glm.hpp>
#include "platform/gl/GlApi.h"

#include "platform/gl/ShaderProgram.h"

namespace engine::gl {

// Where the 3D scene is drawn: an offscreen colour and depth buffer, multisampled so that edges
// are smooth. The scene goes in over a transparent background (colours premultiplied by their
// coverage); one full-screen pass then averages the samples and lays the result over the sky's
// gradient in the window's picture. The sky thus costs one sample a pixel instead of one for every
// sample, which on a software rasteriser is a good part of the frame. The UI (which smooths its
// own edges) then goes on top, at the window's own resolution. It asks for `wanted` samples and
// takes fewer where the driver refuses them, down to a plain single-sampled buffer.
//
// OpenGL ES 3.0 and WebGL 2 have no multisampled textures: there the samples go into a
// multisampled renderbuffer, which a blit averages into a plain texture before the pass.
//
// The buffer holds at most a budget of pixels (a 540 x 960 picture): a larger window has the scene
// drawn once at the largest size of its shape within the budget, laid over the sky at that size
// into a buffer of its own, and scaled up to the window by a blit with bilinear filtering. At four samples a pixel a
// whole 1080 x 1920 buffer takes 50 MB and four times the fill, which neither a phone's budget nor a software
// rasteriser can spare; the smoothed edges, filtered, stay smooth.
class SceneTarget {
public:
    // The sky's gradient as bands of colour from the bottom to the top: the colours at the
    // band edges, which the pass interpolates (a fetch from a texture costs more).
    static constexpr int kSkySteps = 32;
    using SkyGradient = std::array<glm::vec3, kSkySteps + 1>;
    static constexpr long kPixelBudget = 540L * 960L;

    // How the samples of a pixel become one colour: in the composite pass, read from a
    // multisampled texture; or by a blit into a plain texture first.
    enum class Resolve { InComposite, ByBlit };
#if RINGHOP_GL_MULTISAMPLE_TEXTURES
    static constexpr Resolve kDefaultResolve = Resolve::InComposite;
#else
    static constexpr Resolve kDefaultResolve = Resolve::ByBlit;
#endif

    // The size the scene is drawn at for a window of this size: the window's own within the
    // budget, else the largest of its shape that fits (each side at least 1).
    static glm::ivec2 sizeFor(int width, int height, long pixelBudget = kPixelBudget);

    // Where multisampled textures are missing, the samples are resolved by a blit whatever is asked.
    explicit SceneTarget(int wanted, Resolve resolve = kDefaultResolve);
    ~SceneTarget();
    SceneTarget(const SceneTarget&) = delete;
    SceneTarget& operator=(const SceneTarget&) = delete;

    // Makes the buffers for a scene of this size, for a window of that one, if they aren't (again after a resize or a
    // change of the samples wanted), binds them and clears them. False when no offscreen buffer at all can be made; the
    // reason is in `why`.
    bool begin(glm::ivec2 scene, glm::ivec2 window, std::string& why);
    // Makes the buffers as begin does, but leaves what they hold and the framebuffer bound: for
    // a frame that lays the scene drawn before over the sky again.
    bool prepare(glm::ivec2 scene, glm::ivec2 window, std::string& why);
    // Counts the times the buffers were made: what they hold is lost each time.
    int generation() const { return generation_; }
    // The samples asked for from the next begin on.
    void setWanted(int samples) { wanted_ = samples; }
    // The sky under the scene for this frame.
    void setSky(const SkyGradient& sky);
    // Lays the scene over the sky into the whole window's framebuffer (of the size given to
    // begin), scaled to it; the window's framebuffer stays bound.
    void finish(bool resolve = true);
    glm::ivec2 size() const { return {width_, height_}; }
    // The samples the buffers have (1 without multisampling), 0 before a begin succeeded.
    int samples() const { return samples_; }
    Resolve resolve() const { return blit_ ? Resolve::ByBlit : Resolve::InComposite; }

private:
    bool make(int width, int height, int samples, bool scaled);
    bool buildProgram();
    void release();
    // The samples the composite pass reads a pixel of: 1 once a blit has averaged them.
    int compositeSamples() const { return blit_ ? 1 : samples_; }

    int wanted_;
    Resolve resolve_;
    int samples_ = 0;
    int madeWanted_ = 0;  // the samples asked for when the buffers were made
    bool scaled_ = false, blit_ = false;
    int width_ = 0, height_ = 0, windowWidth_ = 0, windowHeight_ = 0;
    int generation_ = 0;
    // The composite pass reads `colour_`; with a blit, `framebuffer_` draws into the
    // multisampled `samples_` renderbuffer and `resolved_` holds `colour_`.
    GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0, multisampled_ = 0, resolved_ = 0, skyBuffer_ = 0, vao_ = 0;
    // With a scene smaller than the window: where the pass lays it over the sky before the blit.
    GLuint composed_ = 0, composedColour_ = 0;
    ShaderProgram composite_;
    int programSamples_ = 0;
};

}  // namespace engine::gl
