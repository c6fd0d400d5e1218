#include "platform/gl/SceneTarget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace engine::gl {
namespace {

// The sky's bands: x and y in the window's normalised heights, and the colour there; the strip
// being drawn is stretched to fill the viewport.
const char* kCompositeVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec3 aSky;
uniform vec2 uStrip;  // the strip's middle and half height, in the window's normalised heights
out vec3 vSky;
void main() {
    vSky = aSky;
    gl_Position = vec4(aPosition.x, (aPosition.y - uStrip.x) / uStrip.y, 0.0, 1.0);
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
uniform int uBottom;  // the strip's first row in the window
in vec3 vSky;
out vec4 fragColour;

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy) - ivec2(0, uBottom);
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

struct SkyVertex {
    glm::vec2 position;
    glm::vec3 colour;
};

// Makes `texture` the colour attachment of the bound framebuffer, with `samples` samples a
// pixel (more than one only where multisampled textures exist).
void attachTexture(GLuint texture, int samples, int width, int height) {
#if RINGHOP_GL_MULTISAMPLE_TEXTURES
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

}  // namespace

SceneTarget::SceneTarget(int wanted, Resolve resolve)
    : wanted_(wanted), resolve_(RINGHOP_GL_MULTISAMPLE_TEXTURES ? resolve : Resolve::ByBlit) {}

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
    framebuffer_ = colour_ = depth_ = multisampled_ = resolved_ = 0;
    samples_ = 0;
}

bool SceneTarget::make(int width, int height, int samples) {
    release();
    while (glGetError() != GL_NO_ERROR) {
    }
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
    // Sixteen bits of depth are plenty for a camera that keeps its near plane half a unit away,
    // and take half the memory of twenty-four at four samples a pixel.
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, multi ? samples : 0, GL_DEPTH_COMPONENT16, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool ok = resolvable && glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        release();
        return false;
    }
    samples_ = std::max(1, samples);
    width_ = width;
    height_ = height;
    return true;
}

bool SceneTarget::buildProgram() {
    if (programSamples_ == compositeSamples()) return true;
    programSamples_ = compositeSamples();
    const std::string defines = "#define SAMPLES " + std::to_string(programSamples_) + "\n";
    if (!composite_.build("scene composite", kCompositeVertex, defines + kCompositeFragment)) return false;
    if (!vao_) {
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &skyBuffer_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, skyBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(SkyVertex) * 2 * (kSkySteps + 1)), nullptr, GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SkyVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(SkyVertex), reinterpret_cast<const void*>(offsetof(SkyVertex, colour)));
        glBindVertexArray(0);
    }
    return true;
}

bool SceneTarget::begin(int width, int height, std::string& why) {
    if (!framebuffer_ || width != width_ || height != height_) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        // Each refusal halves the samples; a driver without multisampling still draws, unsmoothed.
        int samples = std::min(wanted_, static_cast<int>(most));
        while (!make(width, height, samples) && samples > 1) samples /= 2;
        if (!framebuffer_) {
            why = "the driver can't make an offscreen framebuffer of " + std::to_string(width) + "x" + std::to_string(height);
            return false;
        }
        if (!buildProgram()) {
            release();
            why = "the scene's composite shader doesn't build";
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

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

void SceneTarget::finish(int windowHeight, int bottom, int rows) {
    if (resolved_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_);
        glBlitFramebuffer(0, 0, width_, rows, 0, 0, width_, rows, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, bottom, width_, rows);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
#if RINGHOP_GL_MULTISAMPLE_TEXTURES
    glBindTexture(compositeSamples() > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, colour_);
#else
    glBindTexture(GL_TEXTURE_2D, colour_);
#endif
    composite_.use();
    composite_.set("uScene", 0);
    composite_.set("uBottom", bottom);
    const float h = static_cast<float>(windowHeight);
    const float lo = -1.0f + 2.0f * static_cast<float>(bottom) / h, hi = -1.0f + 2.0f * static_cast<float>(bottom + rows) / h;
    composite_.set("uStrip", glm::vec2(0.5f * (lo + hi), 0.5f * (hi - lo)));
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * (kSkySteps + 1));
    glBindVertexArray(0);
}

int SceneTarget::stripsFor(int width, int height, long maxPixels) {
    const long pixels = static_cast<long>(std::max(width, 1)) * std::max(height, 1);
    const long most = std::max(maxPixels, 1L);
    return static_cast<int>(std::min<long>((pixels + most - 1) / most, std::max(height, 1)));
}

}  // namespace engine::gl
