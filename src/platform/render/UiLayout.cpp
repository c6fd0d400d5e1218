/*
 * Lays out the scene's canvases as one flat list of elements in canvas units, y up from the
 * bottom, and hit-tests points against it. collectUi sorts the root canvases, sets aside the strip
 * reserved at the bottom and sends a Walker down each tree. Parents are added before their
 * children, so list order is drawing order and topmostAt searches from the back. CanvasFrame
 * converts between canvas units and screen pixels, which run y down, and its wide flag selects the
 * landscape placements.
 */
#include "platform/render/UiLayout.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace engine::render {
namespace {

constexpr float kHeldScale = 0.95f;

// Maps a layout-space point to the canvas: canvas = offset + scale * point.
struct Placement {
    glm::vec2 scale{1.0f};
    glm::vec2 offset{0.0f};

    glm::vec2 map(glm::vec2 p) const { return offset + scale * p; }
    UiRect map(const UiRect& r) const { return {map(r.min), r.size * scale}; }
};

// A panel the size of the reference canvas is laid out for a whole portrait screen; on a canvas
// shorter or narrower than that (a landscape screen) it is shrunk to fit, so all of it shows,
// unless it has a wide placement for the landscape arrangement.
float panelFit(const RectTransform& rt, const UiRect& parent, bool wide) {
    // Only a size exactly equal to the reference canvas counts as a full panel. A parent with 0.6
    // of the reference height and ample width gives 0.6; a larger parent gives 1, as panels are
    // never enlarged here.
    if ((wide && rt.wide) || rt.size != glm::vec2(kCanvasWidth, kCanvasHeight)) return 1.0f;
    return std::min({1.0f, parent.size.x / kCanvasWidth, parent.size.y / kCanvasHeight});
}

// Walks a tree depth first in two stages: rectangles are laid out unscaled in `local`, while
// scales pile up in Placement. A child therefore anchors to its parent's unscaled rectangle and
// still shrinks along with it.
struct Walker {
    const CanvasFrame& frame;
    const GameObject* heldButton;
    std::vector<UiElement>& out;
    UiRect canvasRect{};  // where the canvas being walked lies on the screen

    void visit(const GameObject& obj, const UiRect& parentRect, const Placement& parentPlace, const Button* button,
               bool held, const UiRect* clip) {
        // An inactive object hides its whole subtree, whereas one without an enabled rect only
        // passes its parent's rectangle on.
        if (!obj.activeSelf()) return;
        UiRect local = parentRect;
        Placement place = parentPlace;
        const UiParts& parts = obj.ui();
        // A nested canvas starts afresh from the canvas rectangle with no scale, but still
        // inherits the button, held state and clip around it.
        if (parts.canvas) {
            local = canvasRect;
            place = {};
        } else if (const RectTransform* rt = parts.rect; rt && rt->enabled) {
            const bool wide = frame.wide && rt->wide;
            local = placeRect(*rt, parentRect, wide);
            glm::vec2 s{obj.transform.localScale().x, obj.transform.localScale().y};
            s *= panelFit(*rt, parentRect, frame.wide);
            if (wide) s *= rt->wide->scale;
            if (&obj == heldButton) s *= kHeldScale;
            const glm::vec2 pivot = local.min + (wide ? rt->wide->pivot : rt->pivot) * local.size;
            // Chosen so that the pivot stays put under scaling. With an unscaled parent, pivot 100
            // and s 0.95 the offset is 5: 100 maps to 100, and 80 maps to 81.
            place.offset = parentPlace.map(pivot) - parentPlace.scale * s * pivot;
            place.scale = parentPlace.scale * s;
        }
        // The nearest enabled button wins; a disabled one leaves the button around it in force.
        if (const Button* b = parts.button; b && b->enabled) button = b;
        held = held || &obj == heldButton;

        UiElement e;
        e.object = &obj;
        e.rect = place.map(local);
        e.scale = std::min(std::abs(place.scale.x), std::abs(place.scale.y));
        e.button = button;
        e.held = held;
        if (clip) {
            e.clipped = true;
            // Copied, because the pointer leads to a local of an enclosing visit call and the
            // element outlives it.
            e.clip = *clip;
        }
        if (const Image* img = parts.image; img && img->enabled) e.image = img;
        if (const TextLabel* label = parts.label; label && label->enabled) e.label = label;
        if (const ScrollView* view = parts.scrollView; view && view->enabled) e.scrollView = view;
        const bool shows = !clip || !e.visibleRect().empty();
        // Plain containers add no element, but an enabled button does even without an image, so it
        // can be pressed. The children are visited even if this object is clipped away, since they
        // may lie outside its rectangle.
        if (shows && (e.image || e.label || e.scrollView || (e.button && e.button == parts.button))) out.push_back(e);

        // A scroll view cuts its children to its own rectangle (and to any view around it).
        UiRect childClip;
        if (e.scrollView) {
            childClip = clip ? e.rect.intersect(*clip) : e.rect;
            clip = &childClip;
        }
        for (const GameObject* child : obj.children()) visit(*child, local, place, button, held, clip);
    }
};

bool hasCanvasAncestor(const GameObject& obj) {
    for (const GameObject* p = obj.parent(); p; p = p->parent())
        if (p->holdsCanvas()) return true;
    return false;
}

}  // namespace

UiRect UiRect::intersect(const UiRect& other) const {
    const glm::vec2 lo = glm::max(min, other.min);
    const glm::vec2 hi = glm::min(max(), other.max());
    // Rectangles that don't meet give size zero, never a negative one: 0..10 and 15..20 give size
    // 0 at 15.
    return {lo, glm::max(hi - lo, glm::vec2(0.0f))};
}

CanvasFrame CanvasFrame::fit(float screenWidth, float screenHeight) {
    CanvasFrame f;
    // At least one pixel each way keeps the scale above zero for the divisions by it.
    f.screen = {std::max(1.0f, screenWidth), std::max(1.0f, screenHeight)};
    // The smaller ratio makes the whole reference canvas fit, and the spare room goes to extent: a
    // screen 2 times its width and 3 times its height gets scale 2 and 1.5 times the reference
    // height.
    f.scale = std::min(f.screen.x / kCanvasWidth, f.screen.y / kCanvasHeight);
    f.extent = f.screen / f.scale;
    return f;
}

CanvasFrame CanvasFrame::forScreen(float screenWidth, float screenHeight) {
    CanvasFrame f = fit(screenWidth, screenHeight);
    // A square screen counts as portrait.
    if (f.screen.x <= f.screen.y) return f;
    f.scale = std::min(f.screen.x / kLandscapeWidth, f.screen.y / kLandscapeHeight);
    f.extent = f.screen / f.scale;
    f.wide = true;
    return f;
}

glm::vec2 CanvasFrame::toCanvas(glm::vec2 p) const { return {p.x / scale, (screen.y - p.y) / scale}; }

// Gives left, top, width and height; the upper edge in canvas units becomes the top once y is
// flipped.
glm::vec4 CanvasFrame::toScreen(const UiRect& r) const {
    return {r.min.x * scale, screen.y - r.max().y * scale, r.size.x * scale, r.size.y * scale};
}

UiRect placeRect(const RectTransform& rt, const UiRect& parent, bool wide) {
    if (wide && rt.wide) {
        const RectTransform::Placement& w = *rt.wide;
        return {parent.min + w.anchor * parent.size + w.anchoredPosition - w.pivot * w.size, w.size};
    }
    // The anchor is a fraction of the parent and the pivot a fraction of the rectangle itself.
    // With both at 0.5, a parent 0..200, size 50 and position 10, the result is 85..135.
    const glm::vec2 anchorPoint = parent.min + rt.anchor * parent.size;
    return {anchorPoint + rt.anchoredPosition - rt.pivot * rt.size, rt.size};
}

bool outsideCanvas(const GameObject& object) { return !object.holdsCanvas() && !hasCanvasAncestor(object); }

namespace {

std::vector<std::pair<const Canvas*, const GameObject*>> rootCanvases(const Engine& engine) {
    std::vector<std::pair<const Canvas*, const GameObject*>> roots;
    // The engine lists the objects that hold a canvas, so this costs the canvases, not the scene.
    for (const GameObject* o : engine.canvasHolders()) {
        // A canvas inside another is reached by the walk from its root, so listing it here would
        // add its elements twice.
        if (o->destroyRequested() || !o->activeInHierarchy() || hasCanvasAncestor(*o)) continue;
        if (const Canvas* canvas = o->ui().canvas; canvas->enabled) roots.emplace_back(canvas, o);
    }
    return roots;
}

// Reserves share one strip and don't add up: 120 and 80 give 120.
float tallestReserve(const std::vector<std::pair<const Canvas*, const GameObject*>>& roots) {
    float reserve = 0.0f;
    for (const auto& [canvas, root] : roots) reserve = std::max(reserve, canvas->reserveBottom);
    return reserve;
}

}  // namespace

float reservedBottom(const Engine& engine) { return tallestReserve(rootCanvases(engine)); }

void collectUi(const Engine& engine, const CanvasFrame& frame, const GameObject* heldButton,
               std::vector<UiElement>& out) {
    // Cleared rather than replaced, so a caller that passes the same vector each frame reuses its
    // memory.
    out.clear();
    auto roots = rootCanvases(engine);
    // Stable, so canvases of equal order keep the engine's order and don't swap depth.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const auto& a, const auto& b) { return a.first->order < b.first->order; });
    // Capped at the canvas height so that the area above can't get a negative one.
    const float reserve = std::min(tallestReserve(roots), frame.extent.y);
    const UiRect whole = frame.whole();
    const UiRect above{{0.0f, reserve}, {frame.extent.x, frame.extent.y - reserve}};
    Walker walker{frame, heldButton, out};
    for (const auto& [canvas, root] : roots) {
        // A canvas that reserves the strip gets the whole screen, as its content belongs in there.
        // With a reserve of 100 on a height of 1000, the others get 100..1000.
        const bool over = canvas->wholeScreen || canvas->reserveBottom > 0.0f;
        walker.canvasRect = over ? whole : above;
        walker.visit(*root, walker.canvasRect, {}, nullptr, false, nullptr);
    }
}

std::vector<UiElement> collectUi(const Engine& engine, const CanvasFrame& frame, const GameObject* heldButton) {
    std::vector<UiElement> out;
    collectUi(engine, frame, heldButton, out);
    return out;
}

int topmostAt(const std::vector<UiElement>& elements, glm::vec2 canvasPoint) {
    for (int i = static_cast<int>(elements.size()) - 1; i >= 0; --i) {
        const UiElement& e = elements[static_cast<std::size_t>(i)];
        // A label alone doesn't take the pointer, even inside a button; only the button's own
        // element or an image that isn't see-through does.
        const bool ownButton = e.button && e.button == e.object->ui().button;
        const bool solidImage = e.image && e.image->color.a > 0.01f;
        if (!(ownButton || solidImage) || !e.rect.contains(canvasPoint)) continue;
        if (e.clipped && !e.clip.contains(canvasPoint)) continue;
        return i;
    }
    return -1;
}

// Null also when the topmost element belongs to no button, so a panel's image blocks the buttons
// beneath it. An image inside a button gives that button.
const Button* buttonAt(const std::vector<UiElement>& elements, glm::vec2 canvasPoint) {
    const int i = topmostAt(elements, canvasPoint);
    return i < 0 ? nullptr : elements[static_cast<std::size_t>(i)].button;
}

}  // namespace engine::render
