/*
 * Turns laid-out UI elements into quads, in list order so that later ones cover earlier ones.
 * addUi walks the elements, sets the scissor for each one's clip, and hands images to addImage and
 * labels to addLabel. spriteShape decides whether an image becomes a rectangle, an icon or a ball
 * preview, and imageColour applies the button's state. The scissor is GL state while quads wait in
 * the batch, so the batch has to be flushed before each change of clip.
 */
#include "platform/gl/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Resources.h"
#include "platform/gl/TextRenderer.h"
#include "platform/render/Looks.h"

namespace engine::gl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;
namespace {

constexpr float kHeldShade = 0.82f;
constexpr float kOutline = 0.12f;  // in the glyphs' distance field: about an eighth of a stroke

glm::vec4 toVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// The result goes into the style as it is. 0 means no partial fill, and addImage tests for it.
int fillMethodOf(const Image& image) {
    switch (image.fill) {
        case FillMethod::Vertical:
            return 1;
        case FillMethod::Horizontal:
            return 2;
        case FillMethod::Radial:
            return 3;
        default:
            return 0;
    }
}

// Pressed buttons go darker; buttons that can't be pressed fade, as in most UI kits.
glm::vec4 imageColour(const UiElement& e) {
    glm::vec4 c = toVec(e.image->color);
    if (e.held) c = {glm::vec3(c) * kHeldShade, c.a};
    // An element can refer to a button held by another object; the fade applies just to the
    // button's own image. The held shade above is applied first, so both can add up.
    if (e.button && !e.button->interactable && e.button == e.object->ui().button)
        c = {glm::vec3(c) * 0.78f, c.a * 0.5f};
    return c;
}

void addImage(QuadBatch& batch, const UiElement& e, const CanvasFrame& frame, const Resources& resources) {
    const Image& image = *e.image;
    const SpriteShape shape = spriteShape(image.sprite, resources);
    const glm::vec4 colour = imageColour(e) * shape.tint;
    // The sprite's tint is already in the colour here, so a fully transparent tint hides the image
    // too.
    if (colour.a <= 0.0f || e.rect.size.x <= 0.0f || e.rect.size.y <= 0.0f) return;
    QuadStyle style;
    style.kind = shape.kind;
    style.colour = colour;
    style.cornerRadius = image.cornerRadius * frame.scale * e.scale;
    style.fillMethod = fillMethodOf(image);
    // The image's fillAmount counts only with a fill method; otherwise the whole quad is drawn.
    style.fillAmount = style.fillMethod ? image.fillAmount : 1.0f;
    if (shape.kind == QuadKind::BallPreview) {
        // The image colour tints the ball's base colour, and the look's number travels in the
        // alpha of `secondary`.
        style.colour = {shape.base * glm::vec3(colour), colour.a};
        style.secondary = {shape.secondary, static_cast<float>(shape.look)};
    }
    batch.addScreenRect(frame.toScreen(e.rect), style);
}

void addLabel(QuadBatch& batch, const UiElement& e, const CanvasFrame& frame, const TextRenderer& text) {
    const TextLabel& label = *e.label;
    glm::vec4 colour = toVec(label.color);
    if (e.held) colour = {glm::vec3(colour) * kHeldShade, colour.a};
    const float size = label.fontSize * frame.scale * e.scale;
    const glm::vec4 rect = frame.toScreen(e.rect);
    // Light text gets a dark outline and a soft drop shadow, so it stays readable over whatever the
    // scene puts behind it: a pale sky, a tower, white rings.
    glm::vec4 outline(0.0f);
    if (textNeedsOutline(colour)) {
        // The shadow drops by a twentieth of the text size but at least one pixel: 2 for 40 pixel
        // text, 1 for 12 pixel text.
        const float drop = std::max(1.0f, size * 0.05f);
        // Added first so the text itself lies over it. It fades with the text's alpha, and its
        // outline is wider than the text's own.
        text.addScreenText(batch, label.text, rect + glm::vec4(0.0f, drop, 0.0f, 0.0f), size, label.bold, label.align,
                           {0.08f, 0.04f, 0.12f, 0.3f * colour.a}, {0.08f, 0.04f, 0.12f, 0.22f});
        // A dark shade of the text's own hue: white text gets about (0.23, 0.21, 0.26).
        outline = {glm::vec3(colour) * 0.18f + glm::vec3(0.05f, 0.03f, 0.08f), kOutline};
    }
    text.addScreenText(batch, label.text, rect, size, label.bold, label.align, colour, outline);
}

}  // namespace

// Weighs the channels by brightness: white scores 1.0 and yellow 0.85, so both are outlined; pure
// red scores 0.3 and is not.
bool textNeedsOutline(const glm::vec4& colour) {
    return colour.a > 0.0f && glm::dot(glm::vec3(colour), glm::vec3(0.3f, 0.55f, 0.15f)) > 0.55f;
}

SpriteShape spriteShape(const std::string& sprite, const Resources& resources) {
    SpriteShape shape;
    if (sprite.empty()) return shape;
    if (sprite == "ui/circle")
        shape.kind = QuadKind::Circle;
    else if (sprite == "ui/coin")
        shape.kind = QuadKind::CoinIcon;
    else if (sprite == "ui/chest")
        shape.kind = QuadKind::ChestIcon;
    else if (sprite == "ui/lock")
        shape.kind = QuadKind::LockIcon;
    // The built-in icon names win over a registered sprite of the same name.
    if (shape.kind != QuadKind::Rect) return shape;

    const Sprite* found = resources.findSprite(sprite);
    // An unknown sprite counts as Plain and stays an untinted rectangle.
    const Look look = found ? lookFromName(found->look) : Look::Plain;
    if (found) shape.tint = toVec(found->tint);
    if (look == Look::Plain) return shape;
    // A ball takes its colours from base and secondary, so the sprite's tint is dropped.
    shape.tint = glm::vec4(1.0f);
    shape.kind = QuadKind::BallPreview;
    shape.look = static_cast<int>(look);
    shape.base = defaultBaseColour(look);
    shape.secondary = defaultSecondaryColour(look);
    // The skin's own material, when registered, gives the preview its exact colours.
    for (const auto& [path, material] : resources.materials())
        if (material.look == found->look) {
            // The first material with this look wins; with none, the default colours above stay.
            shape.base = {material.color.r, material.color.g, material.color.b};
            shape.secondary = secondaryColour(look, material.secondary);
            break;
        }
    return shape;
}

void addUi(QuadBatch& batch, const std::vector<UiElement>& elements, const CanvasFrame& frame,
           const Resources& resources, const TextRenderer& text, const std::function<void()>& flush) {
    // Points into `elements` at the clip in force, null for none. The scissor test has to be off
    // on entry, because null is taken to mean just that.
    const UiRect* scissor = nullptr;
    auto setScissor = [&](const UiElement* e) {
        const UiRect* wanted = e && e->clipped ? &e->clip : nullptr;
        // Each element holds its own copy of the clip, so the values are compared as well;
        // neighbours in one scroll view then share a batch.
        const bool same =
            wanted == scissor || (wanted && scissor && wanted->min == scissor->min && wanted->size == scissor->size);
        if (same) return;
        // The waiting quads belong to the old clip, so they are drawn before the scissor moves.
        if (flush && !batch.empty()) flush();
        scissor = wanted;
        if (!wanted) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        // The clip in screen pixels from the top; the scissor counts from the bottom.
        const glm::vec4 r = frame.toScreen(*wanted);
        glEnable(GL_SCISSOR_TEST);
        // On a screen 1000 high, a clip 200 from the top and 300 high starts 1000 - 200 - 300 =
        // 500 from the bottom.
        glScissor(static_cast<GLint>(std::floor(r.x)), static_cast<GLint>(std::floor(frame.screen.y - r.y - r.w)),
                  static_cast<GLsizei>(std::ceil(r.z)), static_cast<GLsizei>(std::ceil(r.w)));
    };
    for (const UiElement& e : elements) {
        // Skipped before the scissor is looked at, so an element that draws nothing causes no
        // flush.
        if (!e.image && !e.label) continue;
        // Without `flush` nothing can be drawn midway, so clips are ignored and the scissor is
        // left alone.
        if (flush) setScissor(&e);
        if (e.image) addImage(batch, e, frame, resources);
        if (e.label) addLabel(batch, e, frame, text);
    }
    // Draws what is left under a last clip. If the last drawn element was not clipped, its quads
    // stay in the batch for the caller.
    if (flush) setScissor(nullptr);
}

}  // namespace engine::gl
