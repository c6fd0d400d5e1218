// The engine's indexes of tags and canvases stay right as objects are made, tagged, moved,
// switched off, destroyed and swept away by a scene load.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

using engine::Engine;
using engine::GameObject;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::vector<std::string> namesWithTag(const Engine& e, std::string_view tag) {
    std::vector<std::string> names;
    for (const GameObject* o : e.findAllWithTag(tag)) names.push_back(o->name);
    return names;
}

std::vector<std::string> canvasNames(const Engine& e) {
    std::vector<std::string> names;
    for (const GameObject* o : e.canvasHolders()) names.push_back(o->name);
    return names;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(EngineIndex, TagsAreFoundInCreationOrderWhateverOrderTheyWereSetIn) {
    Engine e;
    GameObject& a = e.createObject("a");
    GameObject& b = e.createObject("b");
    GameObject& c = e.createObject("c");
    c.tag = "Gold";
    a.tag = "Gold";
    b.tag = "Gold";
    EXPECT_EQ(namesWithTag(e, "Gold"), (Names{"a", "b", "c"}));
    EXPECT_EQ(e.findWithTag("Gold"), &a);

    // Re-tagging moves the object between lists; the same tag again changes nothing.
    a.tag = "Stair";
    b.tag = "Gold";
    EXPECT_EQ(namesWithTag(e, "Gold"), (Names{"b", "c"}));
    EXPECT_EQ(namesWithTag(e, "Stair"), (Names{"a"}));
    EXPECT_EQ(e.findWithTag("Gold"), &b);
    a.tag = std::string("Gold");
    EXPECT_EQ(namesWithTag(e, "Gold"), (Names{"a", "b", "c"}));
    EXPECT_EQ(e.findWithTag("Stair"), nullptr);
    EXPECT_TRUE(e.findAllWithTag("Stair").empty());
    EXPECT_TRUE(e.findAllWithTag("Nothing").empty());
    // An untagged search still finds the untagged objects.
    e.createObject("plain");
    EXPECT_EQ(namesWithTag(e, ""), (Names{"plain"}));
    EXPECT_TRUE(a.tag == "Gold");
    EXPECT_EQ(a.tag.str(), "Gold");
}

TEST(EngineIndex, ADestroyedTreeLeavesTheIndexesAtOnceAndIsFreedAtTheEndOfTheFrame) {
    Engine e;
    GameObject& root = e.createObject("root");
    root.tag = "Gold";
    root.addComponent<engine::Canvas>();
    GameObject& child = e.createObject("child", &root);
    child.tag = "Gold";
    child.addComponent<engine::Canvas>();
    GameObject& other = e.createObject("other");
    other.tag = "Gold";

    e.destroy(root);  // takes its child with it
    EXPECT_EQ(namesWithTag(e, "Gold"), (Names{"other"}));
    EXPECT_EQ(canvasNames(e), (Names{"root", "child"}));  // listed until freed
    e.step(kFrame);
    EXPECT_EQ(e.objects().size(), 1u);
    EXPECT_EQ(namesWithTag(e, "Gold"), (Names{"other"}));
    EXPECT_TRUE(e.canvasHolders().empty());

    // Objects made after the sweep are listed again, after the ones that stayed.
    GameObject& later = e.createObject("later");
    later.tag = "Gold";
    later.addComponent<engine::Canvas>();
    EXPECT_EQ(namesWithTag(e, "Gold"), (Names{"other", "later"}));
    EXPECT_EQ(canvasNames(e), (Names{"later"}));
}

TEST(EngineIndex, ActiveFlagsAndParentsDecideWhatIsFound) {
    Engine e;
    GameObject& off = e.createObject("off");
    off.setActive(false);
    GameObject& on = e.createObject("on");
    GameObject& gold = e.createObject("gold", &on);
    gold.tag = "Gold";
    EXPECT_EQ(e.findWithTag("Gold"), &gold);
    gold.setParent(&off);
    EXPECT_EQ(e.findWithTag("Gold"), nullptr);
    EXPECT_TRUE(e.findAllWithTag("Gold").empty());
    off.setActive(true);
    EXPECT_EQ(e.findWithTag("Gold"), &gold);
    gold.setActive(false);
    EXPECT_EQ(e.findWithTag("Gold"), nullptr);
    gold.setActive(true);
    gold.setParent(nullptr);
    off.setActive(false);
    EXPECT_EQ(e.findWithTag("Gold"), &gold);
    // A canvas holder stays listed whatever its flags: the UI decides what shows.
    gold.addComponent<engine::Canvas>();
    gold.addComponent<engine::Canvas>();  // a second canvas lists it once
    gold.setParent(&off);
    EXPECT_EQ(canvasNames(e), (Names{"gold"}));
    EXPECT_TRUE(gold.holdsCanvas());
    EXPECT_FALSE(off.holdsCanvas());
}

TEST(EngineIndex, ASceneLoadKeepsOnlyThePersistentObjectsInTheIndexes) {
    Engine e;
    int built = 0;
    e.addScene("main", [&](Engine& en) {
        ++built;
        GameObject& cam = en.createObject("camera");
        cam.tag = "MainCamera";
        GameObject& ui = en.createObject("ui");
        ui.addComponent<engine::Canvas>();
        for (int i = 0; i < 3; ++i) en.createObject("stair", &cam).tag = "Stair";
    });
    e.loadSceneNow(0);
    GameObject& keeper = e.createObject("keeper");
    keeper.tag = "AdManager";
    keeper.addComponent<engine::Canvas>();
    e.dontDestroyOnLoad(keeper);
    GameObject* firstCamera = e.mainCamera();
    ASSERT_NE(firstCamera, nullptr);
    EXPECT_EQ(e.findAllWithTag("Stair").size(), 3u);

    e.loadScene(0);
    e.step(kFrame);
    EXPECT_EQ(built, 2);
    EXPECT_EQ(e.findAllWithTag("Stair").size(), 3u);
    EXPECT_EQ(e.findAllWithTag("MainCamera").size(), 1u);
    EXPECT_EQ(namesWithTag(e, "AdManager"), (Names{"keeper"}));
    // The keeper was made before this scene's objects.
    EXPECT_EQ(canvasNames(e), (Names{"keeper", "ui"}));
    for (const GameObject* o : e.findAllWithTag("Stair")) EXPECT_GT(o->serial(), keeper.serial());
}

TEST(EngineIndex, RootsAreTheParentlessObjectsInCreationOrderThroughMovesAndFrees) {
    // The list a scene walk starts from: kept as the objects are parented, moved back to the
    // world (into their place by creation) and freed, a few at a time or a whole tower at once.
    engine::Engine e;
    auto rootNames = [&] {
        std::vector<std::string> names;
        for (const engine::GameObject* o : e.roots()) names.push_back(o->name);
        return names;
    };
    auto expectSameAsObjects = [&](const char* after) {
        std::vector<std::string> names;
        for (const auto& o : e.objects())
            if (!o->parent()) names.push_back(o->name);
        EXPECT_EQ(rootNames(), names) << after;
    };
    auto& a = e.createObject("a");
    auto& tower = e.createObject("tower");
    auto& b = e.createObject("b");
    std::vector<engine::GameObject*> rings;
    for (int i = 0; i < 40; ++i) rings.push_back(&e.createObject("ring" + std::to_string(i), &tower));
    auto& c = e.createObject("c", &a);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"a", "tower", "b"}));
    c.setParent(nullptr);
    rings[5]->setParent(nullptr);
    b.setParent(&a);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"a", "tower", "ring5", "c"}));
    expectSameAsObjects("moves");
    e.destroy(*rings[0]);
    e.destroy(*rings[5]);
    e.destroy(c);
    e.step(0.0f);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"a", "tower"}));
    EXPECT_EQ(tower.children().size(), 38u);
    expectSameAsObjects("a few freed");
    e.destroy(tower);
    e.step(0.0f);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"a"}));
    expectSameAsObjects("the tower freed");
}
