#include "scene/Templates.h"
#include "actors/RingLayout.h"

#include "actors/BallFlight.h"
#include "actors/CircleGold.h"
#include "actors/Stair.h"
#include "actors/StairBase.h"
#include "ads/AdManager.h"
#include "data/LocalDBManager.h"
#include "platform/core/Animator.h"
#include "platform/core/AudioSource.h"
#include "platform/core/Collider.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/ParticleEffect.h"
#include "scene/LevelPalette.h"
#include "scene/SceneBuilding.h"
#include "store/PayoutPending.h"

using engine::Color;
using engine::GameObject;
using engine::Material;

namespace {

using namespace ringlayout;
using scenebuild::child;
using scenebuild::mesh;

const Color kGold = Color::rgb255(255, 196, 38);

// The stair piece's box has its top face at the ring's own height.
GameObject& stairPiece(GameObject& parent, glm::vec3 pos, bool oneWay) {
    GameObject& piece = child(parent, "stair", pos);
    piece.tag = "Stair";
    const glm::vec3 size{kStairWidth, kStairThickness, kStairDepth};
    const glm::vec3 centre{0.0f, -kStairThickness / 2.0f, 0.0f};
    mesh(piece, "slab", LevelPalette::current().stair, size, centre);
    engine::addBoxCollider(piece, size, centre).oneWay = oneWay;
    auto& stair = piece.addComponent<Stair>();
    GameObject& particle = child(piece, "particle", {0.0f, 0.05f, 0.0f});
    auto& burst = particle.addComponent<engine::ParticleEffect>();
    burst.look = "sparks";
    burst.color = Color::rgb255(63, 166, 92);
    stair.particle = particle;
    return piece;
}

void buildCircleStair(GameObject& root) {
    // The piece reaches 2.2 from the ring's centre and the tube 2 below it; the rest is room for
    // the hop and the landing's sparks, which fly some 2 further.
    root.drawReach = 6.0f;
    auto& base = root.addComponent<StairBase>();
    root.addComponent<engine::Animator>();
    root.addComponent<engine::AudioSource>("coin");

    GameObject& tube = child(root, "tube", {0.0f, -1.0f, 0.0f});
    mesh(tube, "cylinder", LevelPalette::current().tower, {0.8f, 2.0f, 0.8f}).material.look = "tower";
    GameObject& pipe = child(root, "pipe", {0.0f, -0.12f, 0.75f});
    mesh(pipe, "cube", LevelPalette::current().tower, {0.22f, 0.14f, 0.9f});
    GameObject& piece = stairPiece(root, {0.0f, 0.0f, kStairRadius}, false);

    GameObject& coin = child(root, "smallCoin", {0.0f, 0.32f, kStairRadius});
    coin.tag = "SmallGold";
    mesh(coin, "coin", kGold, glm::vec3(0.3f));
    engine::addSphereCollider(coin, 0.18f, true);
    coin.setActive(false);

    base.tube = tube;
    base.pipe = pipe;
    base.stair = piece;
    base.smallCoin = coin;
}

void buildCircleGold(GameObject& root) {
    auto& ring = root.addComponent<CircleGold>();
    root.addComponent<engine::AudioSource>("coin");
    ring.mesh = &mesh(root, "torus", Color::white(), {1.5f, 1.0f, 1.5f});
    ring.mesh->material = Material{"", Color::white(), "tinted", LevelPalette::current().ring};
    GameObject& gold = child(root, "gold", {0.0f, 0.0f, kStairRadius});
    gold.tag = "Gold";
    mesh(gold, "coin", kGold, glm::vec3(0.5f));
    engine::addSphereCollider(gold, 0.28f, true);
    ring.gold = gold;
}

// The VS chest stands behind a one-way landing platform in the ball's column: the ball rising
// from the top ring passes through it and lands on it on the way down, the counted landing
// past the top ring that wins the run. The copy is turned half round, so its back (-z) faces
// the ball's side of the tower. The platform's height follows the launch speed the ball will
// take at this scene start, so the top ring's bounce always reaches it and the one below never.
void buildChest(GameObject& root) {
    root.addComponent<StairBase>();
    root.addComponent<engine::Animator>();
    root.addComponent<engine::AudioSource>("chest");
    const float rise =
        ballflight::chestPlatformAboveTopRing(LocalDBManager::ballSpeed) - ballflight::kChestAboveTopRing;
    GameObject& platform = stairPiece(root, {0.0f, rise, -kStairRadius}, true);
    platform.getComponent<engine::MeshRenderer>()->material.color = Color::rgb255(140, 96, 62);
    GameObject& body = child(root, "chestBody", {0.0f, rise, -0.55f});
    body.transform.setLocalEulerAngles({0.0f, 180.0f, 0.0f});
    mesh(body, "chest", Color::rgb255(176, 106, 52), glm::vec3(0.8f));
    GameObject& lid = child(body, "chestLid", {0.0f, 0.56f, -0.28f});
    mesh(lid, "chestLid", Color::rgb255(196, 124, 60), glm::vec3(0.8f));
}

// The cloth's unpainted checks take the material colour: white between the black ones.
void buildFinish(GameObject& root) {
    mesh(root, "flag", Color::rgb255(246, 246, 242), glm::vec3(1.0f), {0.0f, 0.0f, 0.0f});
}

void buildRegistry(GameObject& root) {
    root.tag = "LocalDBManager";
    root.addComponent<LocalDBManager>();
    root.addComponent<PayoutPendingOpener>();
}

void buildAdManager(GameObject& root) {
    root.tag = "AdManager";
    root.addComponent<AdManager>();
}

struct Skin {
    const char* name;
    const char* image;
    const char* look;
    Color color;
    Color secondary;
};

const Skin kSkins[] = {
    {"basicBall", "redBall", "ball/basic", Color::rgb255(235, 52, 64), Color::rgb255(255, 255, 255)},
    {"blackBall", "blackBall", "ball/black", Color::rgb255(28, 28, 34), Color::rgb255(120, 120, 140)},
    {"goldBall", "goldBall", "ball/gold", Color::rgb255(255, 190, 40), Color::rgb255(255, 245, 200)},
    {"billiardBall", "billiardBall", "ball/billiard", Color::rgb255(30, 60, 200), Color::rgb255(250, 250, 250)},
    {"smileBall", "smileBall", "ball/smile", Color::rgb255(255, 214, 40), Color::rgb255(40, 30, 20)},
    {"tennisBall", "tennisBall", "ball/tennis", Color::rgb255(205, 235, 60), Color::rgb255(250, 250, 245)},
    {"baseballBall", "baseballBall", "ball/baseball", Color::rgb255(248, 246, 240), Color::rgb255(210, 40, 40)},
    {"beachBall", "beachBall", "ball/beach", Color::rgb255(255, 255, 255), Color::rgb255(30, 140, 255)},
    {"basketballBall", "basketballBall", "ball/basketball", Color::rgb255(240, 120, 30), Color::rgb255(30, 20, 15)},
};

}  // namespace

void registerGameResources(engine::Resources& r) {
    r.addTemplate("CircleStair", {"CircleStair", buildCircleStair});
    r.addTemplate("CircleGold", {"CircleGold", buildCircleGold});
    r.addTemplate("chest", {"chest", buildChest});
    r.addTemplate("finish", {"finish", buildFinish});
    r.addTemplate("LocalDBManager", {"LocalDBManager", buildRegistry});
    r.addTemplate("AdManager", {"AdManager", buildAdManager});
    for (const Skin& s : kSkins) {
        r.addMaterial(std::string("BallSkins/") + s.name, Material{s.name, s.color, s.look, s.secondary});
        r.addSprite(std::string("StoreImages/") + s.image, engine::Sprite{s.image, s.look});
    }
    r.addSprite("sky/gradient", {"sky/gradient", "sky/gradient"});
    r.addSprite("sky/stars", {"sky/stars", "sky/stars"});
}
