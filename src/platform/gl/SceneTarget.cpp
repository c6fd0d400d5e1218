/*
 * Draws the scene into an offscreen buffer with a transparent background, then lays it over a sky
 * gradient in the window. In a frame, begin (or prepare, to keep the picture already held) makes
 * the buffers if the size, the scaling or the samples wanted changed, setSky fills a strip of
 * vertices, and finish resolves, composites and scales. setSky and finish need a successful begin
 * or prepare before them, since that makes the sky's buffer and the program. The handles steer the
 * steps: a zero framebuffer_ has prepare make everything, and a zero resolved_ or composed_ has
 * finish skip that blit.
 */
#include "platform/gl/SceneTarget.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace engine::gl {
namespace {

// The sky's bands over the whole window: x and y in normalised device coordinates, and the
// colour there.
const char* kCompositeVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec3 aSky;
out vec3 vSky;
void main() {
    vSky = aSky;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

// SAMPLES is put in front: the samples a pixel of the texture read (1 once a blit resolved them).
// The sky is dithered by a fraction of a step, so its long, slow gradients show no bands.
const char* kCompositeFragment = R"(
#if SAMPLES > 1
uniform highp sampler2DMS uScene;
#else
uniform sampler2D uScene;
#endif
in vec3 vSky;
out vec4 fragColour;

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
#if SAMPLES > 1
    vec4 scene = vec4(0.0);
    for (int i = 0; i < SAMPLES; ++i) scene += texelFetch(uScene, p, i);
    scene /= float(SAMPLES);
#else
    vec4 scene = texelFetch(uScene, p, 0);
#endif
    // Interleaved gradient noise: no sine, which a software rasteriser pays dearly for.
    float dither = (fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5) / 255.0;
    fragColour = vec4(scene.rgb + (1.0 - scene.a) * (vSky + dither), 1.0);
}
)";

// Two floats, then three, interleaved: buildProgram describes this layout to attributes 0 and 1,
// so a change here must be matched there and in the vertex shader.
struct SkyVertex {
    glm::vec2 position;
    glm::vec3 colour;
};

// Makes `texture` the colour attachment of the bound framebuffer, with `samples` samples a
// pixel (more than one only where multisampled textures exist).
void attachTexture(GLuint texture, int samples, int width, int height) {
#if RINGHOP_GL_MULTISAMPLE_TEXTURES
    // A multisampled texture takes no filter settings, so this path returns before the
    // glTexParameteri calls below.
    if (samples > 1) {
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, width, height, GL_TRUE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, texture, 0);
        return;
    }
#else
    (void)samples;
#endif
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has a single level, and the default minifying filter expects mipmaps: without
    // this setting it would be incomplete and the composite pass couldn't read the scene.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

}  // namespace

SceneTarget::SceneTarget(int wanted, Resolve resolve)
    : wanted_(wanted), resolve_(RINGHOP_GL_MULTISAMPLE_TEXTURES ? resolve : Resolve::ByBlit) {}

// The sky's buffer and vertex array depend on neither size nor samples, so release leaves them
// alone and they are deleted only here. The GL context must still be current.
SceneTarget::~SceneTarget() {
    release();
    if (skyBuffer_) glDeleteBuffers(1, &skyBuffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void SceneTarget::release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteTextures(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (multisampled_) glDeleteRenderbuffers(1, &multisampled_);
    if (resolved_) glDeleteFramebuffers(1, &resolved_);
    if (composed_) glDeleteFramebuffers(1, &composed_);
    if (composedColour_) glDeleteRenderbuffers(1, &composedColour_);
    // The zeros matter beyond avoiding a second delete: prepare takes a zero framebuffer_ as a
    // call to make the buffers, and finish picks its blits by resolved_ and composed_.
    framebuffer_ = colour_ = depth_ = multisampled_ = resolved_ = composed_ = composedColour_ = 0;
    samples_ = 0;
}

// Replaces all the buffers, so the old picture is lost even when this fails. On failure the
// handles are zero again, which lets prepare retry with fewer samples.
bool SceneTarget::make(int width, int height, int samples, bool scaled) {
    release();
    // Drops errors left by earlier GL calls, so that the glGetError below reports only on the
    // allocations made here.
    while (glGetError() != GL_NO_ERROR) {}
    const bool multi = samples > 1;
    const bool blit = multi && resolve_ == Resolve::ByBlit;
    glGenFramebuffers(1, &framebuffer_);
    glGenTextures(1, &colour_);
    glGenRenderbuffers(1, &depth_);
    bool resolvable = true;
    if (blit) {
        // The texture the blit averages into, on a framebuffer of its own.
        glGenFramebuffers(1, &resolved_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolved_);
        attachTexture(colour_, 1, width, height);
        // The status call judges the framebuffer bound at the moment, so this one is checked
        // before framebuffer_ takes its place.
        resolvable = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glGenRenderbuffers(1, &multisampled_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, multisampled_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampled_);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        attachTexture(colour_, samples, width, height);
    }
    if (scaled) {
        // The scene laid over the sky at its own size, which a filtering blit scales to the window:
        // a blit costs a software rasteriser far less per pixel of a large window than the pass.
        glGenFramebuffers(1, &composed_);
        glGenRenderbuffers(1, &composedColour_);
        glBindFramebuffer(GL_FRAMEBUFFER, composed_);
        glBindRenderbuffer(GL_RENDERBUFFER, composedColour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, composedColour_);
        resolvable = resolvable && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The depth buffer below is attached to whatever is bound, which must be framebuffer_ and
        // not composed_.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    // Sixteen bits of depth are plenty for a camera that keeps its near plane half a unit away,
    // and take half the memory of twenty-four at four samples a pixel.
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Depth takes the same sample count as the colour attachment, or the framebuffer would be
    // incomplete. Zero asks for plain single-sampled storage.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, multi ? samples : 0, GL_DEPTH_COMPONENT16, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool ok = resolvable && glGetError() == GL_NO_ERROR &&
                    glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        release();
        return false;
    }
    // A request for 0 samples makes a plain buffer and is recorded as 1, which keeps 0 to mean
    // that no buffer exists.
    samples_ = std::max(1, samples);
    width_ = width;
    height_ = height;
    scaled_ = scaled;
    blit_ = blit;
    return true;
}

bool SceneTarget::buildProgram() {
    // The sample count is compiled into the shader, so only a change in what the pass reads calls
    // for a new one. Going from 4 samples to 2 rebuilds it when the pass averages them itself, but
    // not after a blit, where it reads 1 both times.
    if (programSamples_ == compositeSamples()) return true;
    programSamples_ = compositeSamples();
    const std::string defines = "#define SAMPLES " + std::to_string(programSamples_) + "\n";
    if (!composite_.build("scene composite", kCompositeVertex, defines + kCompositeFragment)) return false;
    if (!vao_) {
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &skyBuffer_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, skyBuffer_);
        // Reserves two vertices for each of the 33 band edges, 66 in all, without contents; setSky
        // writes them.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(SkyVertex) * 2 * (kSkySteps + 1)), nullptr,
                     GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SkyVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(SkyVertex),
                              reinterpret_cast<const void*>(offsetof(SkyVertex, colour)));
        glBindVertexArray(0);
    }
    return true;
}

bool SceneTarget::begin(glm::ivec2 scene, glm::ivec2 window, std::string& why) {
    if (!prepare(scene, window, why)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // glClear obeys the depth mask: if earlier drawing had left it off, the old depths would stay
    // and hide parts of the new scene.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

bool SceneTarget::prepare(glm::ivec2 scene, glm::ivec2 window, std::string& why) {
    const int width = std::max(scene.x, 1), height = std::max(scene.y, 1);
    const bool scaled = width != window.x || height != window.y;
    windowWidth_ = window.x;
    windowHeight_ = window.y;
    // Compares with the samples asked for last time, not those obtained. If 4 were wanted and the
    // driver gave 2, a test against samples_ would remake the buffers every frame and lose the
    // picture each time.
    if (!framebuffer_ || width != width_ || height != height_ || scaled != scaled_ || wanted_ != madeWanted_) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        madeWanted_ = wanted_;
        // Each refusal halves the samples; a driver without multisampling still draws, unsmoothed.
        int samples = std::min(wanted_, static_cast<int>(most));
        while (!make(width, height, samples, scaled) && samples > 1) samples /= 2;
        if (!framebuffer_) {
            why = "the driver can't make an offscreen framebuffer of " + std::to_string(width) + "x" +
                  std::to_string(height);
            return false;
        }
        if (!buildProgram()) {
            release();
            why = "the scene's composite shader doesn't build";
            return false;
        }
        // Tells a caller that keeps a picture for reuse that the buffers are new and the scene
        // must be drawn again.
        ++generation_;
    }
    return true;
}

// Lays left and right vertices in turn from the bottom edge up, as a triangle strip needs. With 32
// steps, edge 0 is at y = -1, edge 16 at 0 and edge 32 at 1.
void SceneTarget::setSky(const SkyGradient& sky) {
    std::array<SkyVertex, 2 * (kSkySteps + 1)> strip;
    for (int i = 0; i <= kSkySteps; ++i) {
        const float y = -1.0f + 2.0f * static_cast<float>(i) / kSkySteps;
        strip[static_cast<std::size_t>(2 * i)] = {{-1.0f, y}, sky[static_cast<std::size_t>(i)]};
        strip[static_cast<std::size_t>(2 * i + 1)] = {{1.0f, y}, sky[static_cast<std::size_t>(i)]};
    }
    glBindBuffer(GL_ARRAY_BUFFER, skyBuffer_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof strip), strip.data());
}

// Pass false for `resolve` when the scene wasn't drawn again: the texture still holds the averaged
// picture from before, so the blit can be spared.
void SceneTarget::finish(bool resolve) {
    if (resolved_ && resolve) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_);
        // A blit from a multisampled buffer can't change the size, so both rectangles are equal
        // here and the scaling waits for the last blit.
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, composed_);  // the window's own (0) when the scene is its size
    glViewport(0, 0, width_, height_);
    // The shader does the mixing with the sky itself and must write every pixel, so depth,
    // blending and culling are off. They stay off on return.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
#if RINGHOP_GL_MULTISAMPLE_TEXTURES
    // The target must agree with the sampler type that SAMPLES chose in the shader.
    glBindTexture(compositeSamples() > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, colour_);
#else
    glBindTexture(GL_TEXTURE_2D, colour_);
#endif
    composite_.use();
    composite_.set("uScene", 0);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * (kSkySteps + 1));
    glBindVertexArray(0);
    if (composed_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, composed_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, windowWidth_, windowHeight_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, windowWidth_, windowHeight_);
}

// With the default budget of 518400 pixels, a 1080 x 1920 window gives a scale of 0.5 and so 540 x
// 960.
glm::ivec2 SceneTarget::sizeFor(int width, int height, long pixelBudget) {
    const long w = std::max(width, 1), h = std::max(height, 1);
    const long budget = std::max(pixelBudget, 1L);
    if (w * h <= budget) return {static_cast<int>(w), static_cast<int>(h)};
    // The largest size of the window's shape within the budget, rounded down so it stays within.
    const double scale = std::sqrt(static_cast<double>(budget) / (static_cast<double>(w) * static_cast<double>(h)));
    long sw = std::max(1L, static_cast<long>(std::floor(static_cast<double>(w) * scale)));
    long sh = std::max(1L, static_cast<long>(std::floor(static_cast<double>(h) * scale)));
    // Only needed when a side was raised to 1. A 1000 x 1 window with a budget of 10 comes out as
    // 100 x 1, and the longer side then shrinks to 10.
    while (sw * sh > budget && (sw > 1 || sh > 1)) {
        if (sw >= sh && sw > 1)
            --sw;
        else
            --sh;
    }
    return {static_cast<int>(sw), static_cast<int>(sh)};
}

}  // namespace engine::gl
