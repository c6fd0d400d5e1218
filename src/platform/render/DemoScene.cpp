/*
 * Builds an animated demo scene: a ringed tower with a bouncing ball, coins, birds, a sky and a
 * canvas of labels and images. The build functions create the objects and hand the moving ones to
 * a driver component, which sets their poses from the engine's clock. The driver is created before
 * the tower and canvas because building them fills in its fields, and its update follows those
 * pointers untested. Names are part of the wiring, since a landing looks up its stair by name.
 */
#include "platform/render/DemoScene.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Animator.h"
#include "platform/core/AudioSource.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/ParticleEffect.h"
#include "platform/core/SpriteRenderer.h"
#include "platform/core/Ui.h"

namespace engine::render {
namespace {

constexpr int kRings = 14;
constexpr float kRingGap = 2.0f;
constexpr float kStairRadius = 1.45f;
// The ball keeps this z while the tower turns. Stairs sit at the same distance on the -z side of
// their ring, so a ring whose total yaw is zero has its stair right under the ball.
constexpr float kBallZ = -kStairRadius;

struct Skin {
    const char* name;
    // Joined to "StoreImages/" in both registerSkins and buildCanvas; the prefix must stay the
    // same in the two places, or the store cells would ask for a key that was not registered.
    const char* image;
    const char* look;
    Color colour;
};

// The order counts: update shows the skins in turn from the first, and buildCanvas draws a lock
// from index 6 on, here Baseball, Beach and Basketball.
constexpr std::array<Skin, 9> kSkins = {{
    {"Red", "redBall", "ball/basic", Color::rgb255(230, 40, 45)},
    {"Black", "blackBall", "ball/black", Color::rgb255(20, 20, 24)},
    {"Gold", "goldBall", "ball/gold", Color::rgb255(255, 196, 70)},
    {"Billiard", "billiardBall", "ball/billiard", Color::rgb255(40, 60, 210)},
    {"Smile", "smileBall", "ball/smile", Color::rgb255(255, 214, 30)},
    {"Tennis", "tennisBall", "ball/tennis", Color::rgb255(205, 235, 55)},
    {"Baseball", "baseBall", "ball/baseball", Color::rgb255(246, 244, 236)},
    {"Beach", "beachBall", "ball/beach", Color::rgb255(240, 50, 50)},
    {"Basketball", "basketBall", "ball/basketball", Color::rgb255(242, 115, 30)},
}};

const Color kStairColour = Color::rgb255(120, 92, 220);
const Color kLandedColour = Color::rgb255(63, 166, 92);
const Color kPoleColour = Color::rgb255(244, 240, 250);

Material plain(const Color& c) { return Material{"", c, "", {0, 0, 0, 1}}; }

// The scale goes to the renderer and the transform's own scale is left alone, so children such as
// the chest's lid can be placed in unscaled units.
GameObject& meshObject(Engine& e, const char* name, GameObject* parent, const char* mesh, const Color& colour,
                       glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f)) {
    GameObject& o = e.createObject(name, parent);
    o.transform.setLocalPosition(position);
    auto& m = o.addComponent<MeshRenderer>(mesh, plain(colour));
    m.meshScale = scale;
    return o;
}

// Bounces the ball, turns the tower so each ring's stair comes under it, and marks the
// landings the way the game does: a green stair, sparks and a little jump of the ring.
class DemoDriver : public Component {
public:
    GameObject* tower = nullptr;
    GameObject* ball = nullptr;
    GameObject* coins = nullptr;
    // Index i is ring number i from the bottom; land relies on buildTower adding them in that
    // order.
    std::vector<GameObject*> rings;
    TextLabel* skinLabel = nullptr;
    Image* progress = nullptr;
    // buildTower places the rings with this angle and update cancels it, so both must share the
    // formula. Ring 3 stands at 141 degrees.
    float ringAngle(int i) const { return static_cast<float>(i) * 47.0f; }

    // Works from absolute engine time and ignores the frame delta. At t = 1.55 the ball is on ring
    // 2 with phase 0.5, so base is 4.35, the ball's y is 5.95 and the tower's yaw is -106.5. After
    // 14 hops, about 8.68 seconds, the climb starts again from ring 0.
    void update(float) override {
        const auto t = static_cast<float>(engine().time());
        const float hop = 0.62f;
        const int ring = static_cast<int>(t / hop) % kRings;
        const float phase = std::fmod(t, hop) / hop;
        const float base = static_cast<float>(ring) * kRingGap + 0.35f;
        ball->transform.setLocalPosition({0.0f, base + 1.6f * std::sin(phase * 3.14159f), kBallZ});
        // The first term cancels the ring's own angle; the second is an offset of 25 degrees at
        // the start of the hop that shrinks to nothing at its end, when the stair is in line with
        // the ball.
        tower->transform.setLocalEulerAngles({0.0f, -ringAngle(ring) - 25.0f * (1.0f - phase), 0.0f});
        // Runs on a change of ring and not on every frame. lastRing_ starts at -1, so the first
        // update also counts as a landing.
        if (ring != lastRing_) land(ring);
        coins->transform.setLocalEulerAngles({0.0f, t * 120.0f, 0.0f});
        auto* cam = engine().mainCamera();
        // Follows base and not the ball's height, so the view steps up with the rings without
        // shaking at each bounce.
        cam->transform.setLocalPosition({0.0f, base + 4.2f, -9.5f});
        cam->transform.lookAt({0.0f, base + 0.8f, 0.0f});
        // A skin lasts 2.5 seconds and the set repeats after 22.5; at t = 6 the quotient 2.4 picks
        // index 2, Gold.
        const auto skin = static_cast<std::size_t>(t / 2.5f) % kSkins.size();
        ball->getComponent<MeshRenderer>()->material =
            Material{kSkins[skin].name, kSkins[skin].colour, kSkins[skin].look, {0, 0, 0, 1}};
        skinLabel->text = kSkins[skin].name;
        // The current ring counts as reached: ring 0 shows 1/14 and ring 13 a full bar.
        progress->fillAmount = static_cast<float>(ring + 1) / kRings;
    }

private:
    void land(int ring) {
        lastRing_ = ring;
        GameObject* r = rings[static_cast<std::size_t>(ring)];
        r->getComponent<Animator>()->play("test_jump_stair");
        GameObject* stair = r->find("Stair");
        stair->getComponent<MeshRenderer>()->material.color = kLandedColour;
        stair->getComponent<ParticleEffect>()->play();
        engine().playSound("bounce");
        // Ring 0 begins a new climb, so the green left by the last one is cleared.
        if (ring == 0)
            for (GameObject* other : rings)
                other->find("Stair")->getComponent<MeshRenderer>()->material.color = kStairColour;
    }
    int lastRing_ = -1;
};

void registerSkins(Engine& e) {
    for (const Skin& s : kSkins) {
        e.resources().addMaterial(std::string("BallSkins/") + s.name, Material{s.name, s.colour, s.look, {0, 0, 0, 1}});
        e.resources().addSprite(std::string("StoreImages/") + s.image, Sprite{s.image, s.look});
    }
}

void buildSky(Engine& e) {
    GameObject& sky = e.createObject("Sky");
    auto& gradient = sky.addComponent<SpriteRenderer>();
    gradient.sprite = "sky/gradient";
    gradient.color = Color::rgb255(255, 150, 190).withAlpha(0.55f);
    gradient.order = -2;
    auto& stars = e.createObject("Stars", &sky).addComponent<SpriteRenderer>();
    stars.sprite = "sky/stars";
    stars.color = Color::white().withAlpha(0.35f);
    stars.order = -1;
}

// The parts hang below one tower object, so the yaw set by the driver turns them together. With 14
// rings 2 apart, the pole is placed at y = 13 with a height scale of 30, and Top at 28.1, above
// the last ring at 26.
GameObject& buildTower(Engine& e, DemoDriver& driver) {
    GameObject& tower = e.createObject("Tower");
    meshObject(e, "Pole", &tower, "cylinder", kPoleColour, {0, kRings * kRingGap * 0.5f - 1.0f, 0},
               {1.5f, kRings * kRingGap + 2.0f, 1.5f});
    for (int i = 0; i < kRings; ++i) {
        GameObject& ring = e.createObject("Ring " + std::to_string(i), &tower);
        ring.transform.setLocalPosition({0, static_cast<float>(i) * kRingGap, 0});
        ring.transform.setLocalEulerAngles({0, driver.ringAngle(i), 0});
        ring.addComponent<Animator>();
        // land needs this name, the renderer and the ParticleEffect added next, as well as the
        // Animator on the ring.
        GameObject& stair =
            meshObject(e, "Stair", &ring, "slab", kStairColour, {0, 0, -kStairRadius}, {1.3f, 0.2f, 1.0f});
        auto& sparks = stair.addComponent<ParticleEffect>();
        sparks.color = kLandedColour;
        // A turning ring part on every third ring, in the two oranges of moving parts.
        if (i % 3 == 2)
            meshObject(e, "Spinner", &ring, "slab", Color::rgb255(255, 202, 100), {0, 0.6f, kStairRadius},
                       {1.0f, 0.2f, 0.8f});
        if (i % 3 == 1)
            meshObject(e, "Spinner", &ring, "slab", Color::rgb255(255, 157, 0), {kStairRadius, -0.5f, 0},
                       {0.8f, 0.2f, 1.0f});
        driver.rings.push_back(&ring);
    }
    meshObject(e, "SafetyFloor", &tower, "cylinder", Color::rgb255(255, 147, 7), {0, -0.7f, 0}, {4.2f, 0.25f, 4.2f});
    GameObject& top = e.createObject("Top", &tower);
    top.transform.setLocalPosition({0, kRings * kRingGap + 0.1f, 0});
    GameObject& chest = meshObject(e, "Chest", &top, "chest", Color::rgb255(170, 96, 48), {0, 0, 0});
    chest.transform.setLocalEulerAngles({0, 180, 0});
    auto& anim = chest.addComponent<Animator>();
    chest.addComponent<AudioSource>("chest");
    meshObject(e, "Lid", &chest, "chestLid", Color::rgb255(170, 96, 48), {0, 0.7f, -0.35f});
    anim.play("chest_open");
    meshObject(e, "Flag", &top, "flag", Color::white(), {0.9f, 0, 0.4f});
    GameObject& fountain = e.createObject("Fountain", &top);
    fountain.addComponent<ParticleEffect>().look = "fountain";
    return tower;
}

GameObject& buildCoins(Engine& e) {
    GameObject& coins = e.createObject("Coins");
    coins.transform.setLocalPosition({0, 5.0f, 0});
    for (int i = 0; i < 6; ++i) {
        // 1.047 radians is close to 60 degrees, so six coins close the circle while rising 0.3
        // each: coin 1 sits near x = 1.2, y = 0.3, z = 2.08 relative to the parent.
        const float a = static_cast<float>(i) * 1.047f;
        GameObject& c =
            meshObject(e, "Coin", &coins, "coin", Color::rgb255(255, 200, 40),
                       {2.4f * std::cos(a), 0.3f * static_cast<float>(i), 2.4f * std::sin(a)}, glm::vec3(0.55f));
        c.transform.setLocalEulerAngles({0, -glm::degrees(a), 0});
    }
    meshObject(e, "CoinRing", &coins, "torus", Color::rgb255(235, 235, 240), {0, 1.0f, 0}, glm::vec3(5.6f));
    return coins;
}

void buildBirds(Engine& e) {
    for (int i = 0; i < 3; ++i) {
        // With no parent and no pointer in the driver, the birds stay at heights 6, 11 and 16
        // while the camera climbs past them.
        GameObject& b = meshObject(e, "Bird", nullptr, "bird", Color::white(),
                                   {-3.5f + 3.2f * static_cast<float>(i), 6.0f + 5.0f * static_cast<float>(i),
                                    4.0f + 2.0f * static_cast<float>(i)},
                                   glm::vec3(0.8f));
        b.transform.setLocalEulerAngles({0, 35.0f * static_cast<float>(i - 1), 0});
    }
}

// The pivot is the middle, so position is the offset from the anchor to the object's centre:
// anchor {0.5, 1} with {0, -150} puts the bar's centre 150 units below the top middle of the
// canvas.
GameObject& uiObject(Engine& e, const char* name, GameObject* parent, glm::vec2 anchor, glm::vec2 position,
                     glm::vec2 size) {
    GameObject& o = e.createObject(name, parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchor = anchor;
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = position;
    rt.size = size;
    return o;
}

Image& addImage(GameObject& o, const Color& c, const char* sprite = "", float radius = 0.0f) {
    auto& img = o.addComponent<Image>();
    img.color = c;
    img.sprite = sprite;
    img.cornerRadius = radius;
    return img;
}

TextLabel& addLabel(GameObject& o, const std::string& text, float size, const Color& c, bool bold = true) {
    auto& l = o.addComponent<TextLabel>(text);
    l.fontSize = size;
    l.color = c;
    l.bold = bold;
    return l;
}

void buildCanvas(Engine& e, DemoDriver& driver) {
    GameObject& canvas = e.createObject("Canvas");
    canvas.addComponent<Canvas>();
    const Color ink = Color::rgb255(60, 40, 110);

    GameObject& bar = uiObject(e, "Bar", &canvas, {0.5f, 1.0f}, {0, -150}, {640, 44});
    addImage(bar, Color::white().withAlpha(0.75f), "", 22);
    GameObject& fill = uiObject(e, "Fill", &bar, {0.5f, 0.5f}, {0, 0}, {624, 30});
    auto& fillImage = addImage(fill, Color::rgb255(63, 166, 92), "", 15);
    fillImage.fill = FillMethod::Horizontal;
    driver.progress = &fillImage;
    addLabel(uiObject(e, "Level", &canvas, {0.5f, 1.0f}, {0, -230}, {600, 90}), "Level 12", 72, ink);
    addLabel(uiObject(e, "Skin", &canvas, {0.5f, 1.0f}, {0, -300}, {600, 60}), "Red", 44, ink.withAlpha(0.8f), false);
    driver.skinLabel = canvas.find("Skin")->getComponent<TextLabel>();

    GameObject& coins = uiObject(e, "CoinBox", &canvas, {1.0f, 1.0f}, {-170, -70}, {280, 84});
    addImage(coins, Color::rgb255(40, 30, 80).withAlpha(0.45f), "", 42);
    addImage(uiObject(e, "CoinIcon", &coins, {0.0f, 0.5f}, {44, 0}, {68, 68}), Color::white(), "ui/coin");
    addLabel(uiObject(e, "CoinCount", &coins, {0.5f, 0.5f}, {30, 0}, {180, 70}), "1,250", 50, Color::white());
    addImage(uiObject(e, "ChestIcon", &canvas, {0.0f, 1.0f}, {90, -70}, {96, 96}), Color::white(), "ui/chest");
    GameObject& timer = uiObject(e, "Timer", &canvas, {0.0f, 1.0f}, {210, -70}, {84, 84});
    auto& ring = addImage(timer, Color::rgb255(255, 157, 0), "ui/circle");
    ring.fill = FillMethod::Radial;
    ring.fillAmount = 0.7f;

    GameObject& store = uiObject(e, "Store", &canvas, {0.5f, 0.0f}, {0, 470}, {1000, 360});
    addImage(store, Color::white().withAlpha(0.85f), "", 40);
    for (std::size_t i = 0; i < kSkins.size(); ++i) {
        // Nine cells 100 apart run from -400 to 400, centred on index 4. A tenth would be centred
        // at 500, the edge of the 1000 wide panel, so adding a skin means moving the start or the
        // step.
        const float x = -400.0f + 100.0f * static_cast<float>(i);
        GameObject& cell = uiObject(e, "Cell", &store, {0.5f, 0.5f}, {x, 40}, {92, 92});
        addImage(cell, Color::white(), (std::string("StoreImages/") + kSkins[i].image).c_str());
        if (i >= 6) addImage(uiObject(e, "Lock", &cell, {0.5f, 0.0f}, {0, -52}, {44, 44}), Color::white(), "ui/lock");
    }
    addLabel(uiObject(e, "StoreTitle", &store, {0.5f, 0.0f}, {0, 70}, {900, 80}), "Nine skins, drawn in code", 48, ink,
             false);

    GameObject& play = uiObject(e, "Play", &canvas, {0.5f, 0.0f}, {0, 170}, {560, 140});
    addImage(play, Color::rgb255(255, 157, 0), "", 70);
    auto& button = play.addComponent<Button>();
    // The click plays a sound and starts nothing else. The engine is captured by reference, so it
    // must outlive the button.
    button.onClick = [&e] { e.playSound("button"); };
    addLabel(uiObject(e, "PlayText", &play, {0.5f, 0.5f}, {0, 0}, {540, 120}), "TAP TO PLAY", 66, Color::white());
}

}  // namespace

void buildDemoScene(Engine& engine) {
    registerSkins(engine);
    GameObject& cameraObject = engine.createObject("Main Camera");
    cameraObject.tag = "MainCamera";
    auto& camera = cameraObject.addComponent<Camera>();
    camera.background = Color::rgb255(120, 180, 245);
    camera.fieldOfView = 60.0f;
    buildSky(engine);

    GameObject& driverObject = engine.createObject("Demo");
    auto& driver = driverObject.addComponent<DemoDriver>();
    driver.tower = &buildTower(engine, driver);
    driver.coins = &buildCoins(engine);
    buildBirds(engine);
    driver.ball = &meshObject(engine, "Ball", nullptr, "sphere", kSkins[0].colour, {0, 1, kBallZ}, glm::vec3(0.55f));
    GameObject& name = engine.createObject("PlayerName", driver.ball);
    name.transform.setLocalPosition({0, 1.3f, 0});
    addLabel(name, "You", 60, Color::white());
    buildCanvas(engine, driver);
    // Sets the poses before the first frame, and must come last, once the tower, coins, ball,
    // label and progress pointers are filled in. The argument is unused, as the time comes from
    // the engine.
    driver.update(0.0f);
}

}  // namespace engine::render
