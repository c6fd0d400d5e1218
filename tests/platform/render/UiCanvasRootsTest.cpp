// The UI walks from the canvases that have no canvas above them, as canvases are made, moved
// under one another, switched off and destroyed.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "platform/render/UiLayout.h"

using namespace engine;
using namespace engine::render;

namespace {

struct Canvases {
    Engine engine;

    // A canvas holding one image, reserving a strip of `reserve` at the bottom.
    GameObject& canvas(const char* name, float reserve, GameObject* parent = nullptr) {
        GameObject& root = engine.createObject(name, parent);
        root.addComponent<Canvas>().reserveBottom = reserve;
        GameObject& image = engine.createObject(std::string(name) + " image", &root);
        image.addComponent<RectTransform>();
        image.addComponent<Image>();
        return root;
    }

    // How many times each canvas's image is laid out.
    long drawn(const GameObject& root) {
        const std::vector<UiElement> ui = collectUi(engine, CanvasFrame::fit(540, 960));
        return std::count_if(ui.begin(), ui.end(), [&](const UiElement& e) { return e.object->parent() == &root; });
    }
};

}  // namespace

TEST(UiCanvasRoots, EachCanvasIsLaidOutOnceWhereverItHangs) {
    Canvases s;
    GameObject& a = s.canvas("a", 10.0f);
    GameObject& b = s.canvas("b", 20.0f);
    EXPECT_EQ(s.drawn(a), 1);
    EXPECT_EQ(s.drawn(b), 1);
    EXPECT_FLOAT_EQ(reservedBottom(s.engine), 20.0f);

    // Under another canvas, b is part of a's tree: laid out once with it, and no root of its own.
    b.setParent(&a);
    EXPECT_EQ(s.drawn(b), 1);
    EXPECT_FLOAT_EQ(reservedBottom(s.engine), 10.0f);
    // Under a plain object under a canvas, the same.
    GameObject& holder = s.engine.createObject("holder", &a);
    b.setParent(&holder);
    EXPECT_EQ(s.drawn(b), 1);
    EXPECT_FLOAT_EQ(reservedBottom(s.engine), 10.0f);

    a.setActive(false);
    EXPECT_EQ(s.drawn(a), 0);
    EXPECT_EQ(s.drawn(b), 0);
    EXPECT_FLOAT_EQ(reservedBottom(s.engine), 0.0f);

    b.setParent(nullptr);
    EXPECT_EQ(s.drawn(b), 1);
    EXPECT_FLOAT_EQ(reservedBottom(s.engine), 20.0f);
    b.getComponent<Canvas>()->enabled = false;
    EXPECT_EQ(s.drawn(b), 0);
    b.getComponent<Canvas>()->enabled = true;

    // Destroyed: gone from the walk at once, and from the engine's list at the end of the frame.
    s.engine.destroy(b);
    EXPECT_EQ(s.drawn(b), 0);
    EXPECT_FLOAT_EQ(reservedBottom(s.engine), 0.0f);
    s.engine.step(1.0f / 60.0f);
    a.setActive(true);
    EXPECT_EQ(s.drawn(a), 1);
    EXPECT_FLOAT_EQ(reservedBottom(s.engine), 10.0f);
    EXPECT_EQ(s.engine.canvasHolders().size(), 1u);
}

TEST(UiCanvasRoots, CanvasesOfEqualOrderAreDrawnInCreationOrder) {
    Canvases s;
    GameObject& first = s.canvas("first", 0.0f);
    GameObject& second = s.canvas("second", 0.0f);
    GameObject& top = s.canvas("top", 0.0f);
    top.getComponent<Canvas>()->order = 5;
    // Made inside a build and moved to the top level later: still in its place by creation.
    GameObject& holder = s.engine.createObject("holder");
    GameObject& nested = s.canvas("nested", 0.0f, &holder);
    nested.setParent(nullptr);
    (void)holder;
    const std::vector<UiElement> ui = collectUi(s.engine, CanvasFrame::fit(540, 960));
    std::vector<const GameObject*> roots;
    for (const UiElement& e : ui) roots.push_back(e.object->parent());
    EXPECT_EQ(roots, (std::vector<const GameObject*>{&first, &second, &nested, &top}));
}
