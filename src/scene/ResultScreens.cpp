#include "scene/ResultScreens.h"

#include <functional>
#include <string>

#include "levels/VSModeStat.h"
#include "platform/core/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"
#include "run/LevelEndFail.h"
#include "run/LevelEndSuccess.h"
#include "run/StairCreator.h"
#include "scene/UiBuilding.h"

using engine::Color;
using engine::GameObject;

namespace {

const Color kInk = Color::rgb255(58, 40, 110);
const Color kGreen = Color::rgb255(72, 190, 96);
const Color kOrange = Color::rgb255(255, 150, 20);
const Color kPurple = Color::rgb255(124, 92, 230);
const Color kRed = Color::rgb255(255, 84, 104);
const Color kGold = Color::rgb255(255, 204, 54);
const Color kCard = Color{1.0f, 1.0f, 1.0f, 0.97f};

// Heights on the screen, from its centre: a title, a ribbon and a card in the upper half, the
// offer, its bar and the plain button below, the mode switch lowest but clear of a banner strip.
// The title stays clear of the run's coin counter at the top.
constexpr float kTitleY = 640.0f;
constexpr float kRibbonY = 515.0f;
constexpr float kCardY = 290.0f;
constexpr float kStatsY = 10.0f;
constexpr float kOfferY = -230.0f;
constexpr float kBarBelowOffer = -125.0f;
constexpr float kPlainY = -520.0f;
constexpr float kSwitchY = -700.0f;

// Sideways, two columns beside the tower: what the run came to on the left (title, ribbon,
// card, statistics), what to do next on the right (the offer, the plain button, the lowest row).
// The left one is a little smaller so that both stand clear of the progress bar at the left edge.
constexpr float kWideLeftX = -400.0f;
constexpr float kWideRightX = 480.0f;
constexpr float kWideLeftScale = 0.9f;
constexpr float kWideTitleY = 330.0f;
constexpr float kWideRibbonY = 195.0f;
constexpr float kWideCardY = -30.0f;
constexpr float kWideStatsY = -300.0f;
constexpr float kWideOfferY = 130.0f;
constexpr float kWidePlainY = -120.0f;
constexpr float kWideRowY = -340.0f;

void wideAt(GameObject& o, float x, float y, float scale = 1.0f) {
    const auto* r = o.getComponent<engine::RectTransform>();
    uibuild::wide(o, r->anchor, {x, y}, r->size, scale);
}

Color shade(Color c, float f) { return Color{c.r * f, c.g * f, c.b * f, c.a}; }

// A rounded button with its text. A darker lip under the face gives it depth; the whole of it
// takes the press. Without an action it only shows.
GameObject& button(engine::Engine& e, const char* name, GameObject& parent, glm::vec2 pos, glm::vec2 size, Color color,
                   const char* words, float fontSize, std::function<void()> action) {
    GameObject& b = uibuild::node(parent, name, uibuild::kCentre, pos, size);
    uibuild::image(b, shade(color, 0.72f), size.y / 2.0f);
    auto& press = b.addComponent<engine::Button>();
    if (action)
        press.onClick = [&e, action = std::move(action)] {
            e.playSound("button");
            action();
        };
    GameObject& face = uibuild::node(b, "face", uibuild::kCentre, {0.0f, 9.0f}, size);
    uibuild::image(face, color, size.y / 2.0f);
    uibuild::text(face, "text", uibuild::kCentre, {0.0f, 0.0f}, {size.x - 40.0f, size.y}, words, fontSize,
                  Color::white());
    return b;
}

// The small mark on an offer that says a video ad pays for it.
void adBadge(GameObject& offer, float width) {
    GameObject& badge =
        uibuild::node(*offer.find("face"), "adBadge", uibuild::kCentre, {width / 2.0f - 90.0f, 0.0f}, {116.0f, 66.0f});
    uibuild::image(badge, Color{0.0f, 0.0f, 0.0f, 0.22f}, 33.0f);
    uibuild::text(badge, "adText", uibuild::kCentre, {0.0f, 0.0f}, {116.0f, 66.0f}, "\u25B6 AD", 34.0f, Color::white());
}

// A countdown bar under the offer, part of it, that fills from empty as the offer runs out.
engine::Image& countdownBar(GameObject& offer, const char* name) {
    GameObject& track = uibuild::node(offer, "barTrack", uibuild::kCentre, {0.0f, kBarBelowOffer}, {600.0f, 30.0f});
    uibuild::image(track, Color{1.0f, 1.0f, 1.0f, 0.3f}, 15.0f);
    engine::Image& bar =
        uibuild::image(uibuild::node(track, name, uibuild::kCentre, {0.0f, 0.0f}, {600.0f, 30.0f}), kGold, 15.0f);
    bar.fill = engine::FillMethod::Horizontal;
    bar.fillAmount = 0.0f;
    return bar;
}

// A hidden screen over the whole window: it dims the game behind it (past the reference canvas
// in any window shape) and keeps the pointer off the HUD underneath. Its clip sounds each time
// it is shown.
GameObject& screen(GameObject& canvas, const char* name, const char* clip) {
    GameObject& s =
        uibuild::node(canvas, name, uibuild::kCentre, {0.0f, 0.0f}, {engine::kCanvasWidth, engine::kCanvasHeight});
    uibuild::wide(s, uibuild::kCentre, {0.0f, 0.0f}, uibuild::kWideScreen);
    if (clip) s.addComponent<engine::AudioSource>(clip, true);
    uibuild::image(uibuild::node(s, "backdrop", uibuild::kCentre, {0.0f, 0.0f}, {8000.0f, 8000.0f}),
                   Color{0.08f, 0.05f, 0.16f, 0.64f});
    return s;
}

void ribbon(GameObject& screenObject, const char* words, Color color) {
    GameObject& r = uibuild::node(screenObject, "ribbon", uibuild::kCentre, {0.0f, kRibbonY}, {620.0f, 116.0f});
    uibuild::image(r, color, 58.0f);
    wideAt(r, kWideLeftX, kWideRibbonY);
    uibuild::text(r, "ribbonText", uibuild::kCentre, {0.0f, 2.0f}, {600.0f, 110.0f}, words, 64.0f, Color::white());
}

GameObject& card(GameObject& screenObject, float y, float height) {
    GameObject& c = uibuild::node(screenObject, "card", uibuild::kCentre, {0.0f, y}, {880.0f, height});
    uibuild::image(c, kCard, 56.0f);
    wideAt(c, kWideLeftX, kWideCardY + (y - kCardY), kWideLeftScale);
    return c;
}

// Wins, losses and the win rate in three columns.
GameObject& vsStatistics(GameObject& screenObject) {
    GameObject& panel = uibuild::node(screenObject, "VSModeStats", uibuild::kCentre, {0.0f, kStatsY}, {880.0f, 170.0f});
    uibuild::image(panel, Color{1.0f, 1.0f, 1.0f, 0.9f}, 44.0f);
    wideAt(panel, kWideLeftX, kWideStatsY, kWideLeftScale);
    auto& stat = panel.addComponent<VSModeStat>();
    const char* captions[] = {"Wins", "Losses", "Win rate"};
    const char* values[] = {"0", "0", "%0"};
    engine::TextLabel* labels[3] = {};
    for (int i = 0; i < 3; ++i) {
        const float x = 290.0f * static_cast<float>(i - 1);
        uibuild::text(panel, "caption", uibuild::kCentre, {x, 44.0f}, {280.0f, 50.0f}, captions[i], 36.0f,
                      kInk.withAlpha(0.6f));
        labels[i] =
            &uibuild::text(panel, "value", uibuild::kCentre, {x, -22.0f}, {280.0f, 90.0f}, values[i], 72.0f, kInk);
    }
    stat.win = labels[0];
    stat.lost = labels[1];
    stat.perc = labels[2];
    panel.setActive(false);
    return panel;
}

// The lowest row: the way back to the menu on the left, a mode switch beside it. The menu
// builds its own screens later and binds the menu control then.
constexpr float kMenuX = -335.0f;
constexpr float kSwitchX = 150.0f;
const Color kRowColour = Color::rgb255(88, 64, 170);

GameObject& modeSwitch(engine::Engine& e, GameObject& screenObject, const char* name, const char* words) {
    GameObject& b =
        button(e, name, screenObject, {kSwitchX, kSwitchY}, {520.0f, 130.0f}, kRowColour, words, 50.0f, nullptr);
    wideAt(b, kWideRightX + 170.0f, kWideRowY);
    b.setActive(false);
    return b;
}

void menuControl(engine::Engine& e, GameObject& screenObject, float x) {
    GameObject& b =
        button(e, "menuButton", screenObject, {x, kSwitchY}, {300.0f, 130.0f}, kRowColour, "MENU", 50.0f, nullptr);
    wideAt(b, x == 0.0f ? kWideRightX : kWideRightX - 265.0f, kWideRowY);
}

using Action = void (StairCreator::*)();

std::function<void()> call(StairCreator& run, Action action) {
    return [run = engine::Ref<StairCreator>(run), action] {
        if (StairCreator* r = run.get()) (r->*action)();
    };
}

// The continue offer, its bar and the retry button of a fail-type screen, with mode switches.
LevelEndFail& failOffer(engine::Engine& e, GameObject& s, StairCreator& run) {
    auto& offer = s.addComponent<LevelEndFail>();
    GameObject& go = button(e, "continueButton", s, {0.0f, kOfferY}, {720.0f, 170.0f}, kGreen, "Continue", 76.0f,
                            call(run, &StairCreator::Continue));
    adBadge(go, 720.0f);
    wideAt(go, kWideRightX, kWideOfferY);
    go.setActive(false);
    offer.continueButton = go;
    offer.continueBar = &countdownBar(go, "continueBar");
    offer.restartButton = button(e, "restartButton", s, {0.0f, kPlainY}, {540.0f, 140.0f}, kPurple, "Retry", 66.0f,
                                 call(run, &StairCreator::RestartLevel));
    wideAt(*offer.restartButton, kWideRightX, kWidePlainY);
    offer.VSButton = modeSwitch(e, s, "VSButton", "Play VS");
    offer.LevelsButton = modeSwitch(e, s, "LevelsButton", "Play Levels");
    return offer;
}

void buildFailScreen(engine::Engine& e, GameObject& canvas, StairCreator& run) {
    GameObject& s = screen(canvas, "levelEndFailUI", "lose");
    run.levelName_levelEndFailUI = &uibuild::text(s, "levelName", uibuild::kCentre, {0.0f, kTitleY}, {1000.0f, 140.0f},
                                                  "", 104.0f, Color::white());
    uibuild::wide(run.levelName_levelEndFailUI->gameObject(), uibuild::kCentre, {kWideLeftX, kWideTitleY},
                  {760.0f, 140.0f});
    ribbon(s, "Oh no!", kRed);
    GameObject& c = card(s, kCardY, 300.0f);
    run.percentage_levelEndFailUI =
        &uibuild::text(c, "percentage", uibuild::kCentre, {0.0f, 0.0f}, {820.0f, 280.0f}, "", 140.0f, kInk);
    LevelEndFail& offer = failOffer(e, s, run);
    offer.VSModeStats = vsStatistics(s);
    menuControl(e, s, kMenuX);
    s.setActive(false);
    run.levelEndFailUI = s;
}

void buildEndlessScreen(engine::Engine& e, GameObject& canvas, StairCreator& run) {
    GameObject& s = screen(canvas, "levelEndEndlessUI", "lose");
    uibuild::wide(uibuild::text(s, "title", uibuild::kCentre, {0.0f, kTitleY}, {1000.0f, 140.0f}, "Game over", 104.0f,
                                Color::white())
                      .gameObject(),
                  uibuild::kCentre, {kWideLeftX, kWideTitleY}, {760.0f, 140.0f});
    ribbon(s, "Endless", kPurple);
    GameObject& c = card(s, kCardY - 30.0f, 380.0f);
    uibuild::text(c, "caption", uibuild::kCentre, {0.0f, 132.0f}, {820.0f, 70.0f}, "SCORE", 46.0f,
                  kInk.withAlpha(0.55f));
    run.lastScoreText =
        &uibuild::text(c, "lastScore", uibuild::kCentre, {0.0f, 0.0f}, {820.0f, 200.0f}, "0", 170.0f, kInk);
    run.highScoreText =
        &uibuild::text(c, "highScore", uibuild::kCentre, {0.0f, -130.0f}, {820.0f, 80.0f}, "", 54.0f, kOrange);
    failOffer(e, s, run);
    // Endless play switches no mode from here: the menu control stands alone in the middle.
    menuControl(e, s, 0.0f);
    s.setActive(false);
    run.levelEndEndlessUI = s;
}

void buildSuccessScreen(engine::Engine& e, GameObject& canvas, StairCreator& run) {
    GameObject& s = screen(canvas, "levelEndSuccessUI", "win");
    auto& offer = s.addComponent<LevelEndSuccess>();
    run.levelName_levelEndSuccessUI = &uibuild::text(s, "levelName", uibuild::kCentre, {0.0f, kTitleY},
                                                     {1000.0f, 140.0f}, "", 104.0f, Color::white());
    uibuild::wide(run.levelName_levelEndSuccessUI->gameObject(), uibuild::kCentre, {kWideLeftX, kWideTitleY},
                  {760.0f, 140.0f});
    ribbon(s, "Well done!", kGreen);
    GameObject& c = card(s, kCardY, 300.0f);
    run.percentage_levelEndSuccessUI =
        &uibuild::text(c, "percentage", uibuild::kCentre, {0.0f, 20.0f}, {820.0f, 240.0f}, "", 140.0f, kInk);
    GameObject& rating = uibuild::node(c, "reqRat", uibuild::kCentre, {0.0f, -100.0f}, {760.0f, 76.0f});
    uibuild::image(rating, kGold.withAlpha(0.25f), 42.0f);
    uibuild::text(rating, "rateText", uibuild::kCentre, {0.0f, 0.0f}, {740.0f, 76.0f},
                  "Enjoying it? Rate us \u2605\u2605\u2605\u2605\u2605", 42.0f, kOrange);
    rating.setActive(false);
    offer.reqRat = rating;
    offer.VSModeStats = vsStatistics(s);

    GameObject& boost = button(e, "coinButton", s, {0.0f, kOfferY}, {720.0f, 170.0f}, kOrange, "x3 Coins", 76.0f,
                               call(run, &StairCreator::CoinBoost));
    GameObject& coin =
        uibuild::node(*boost.find("face"), "coinIcon", uibuild::kCentre, {-360.0f + 95.0f, 0.0f}, {92.0f, 92.0f});
    uibuild::image(coin, Color::white(), 0.0f, "ui/coin");
    adBadge(boost, 720.0f);
    wideAt(boost, kWideRightX, kWideOfferY);
    boost.setActive(false);
    offer.coinButton = boost;
    offer.coinBar = &countdownBar(boost, "coinBar");
    offer.nextButton = button(e, "nextButton", s, {0.0f, kPlainY}, {540.0f, 140.0f}, kGreen, "Next", 66.0f,
                              call(run, &StairCreator::NextLevel));
    wideAt(*offer.nextButton, kWideRightX, kWidePlainY);
    offer.VSButton = modeSwitch(e, s, "VSButton", "Play VS");
    offer.LevelsButton = modeSwitch(e, s, "LevelsButton", "Play Levels");
    menuControl(e, s, kMenuX);
    s.setActive(false);
    run.levelEndSuccessUI = s;
}

// Low on the screen, clear of the ball and the chest above it that the camera keeps in view.
void buildChestPrompt(GameObject& canvas, StairCreator& run) {
    GameObject& prompt =
        uibuild::node(canvas, "tapToCollect_chestTap", uibuild::kCentre, {0.0f, -600.0f}, {820.0f, 170.0f});
    uibuild::image(prompt, Color{0.08f, 0.05f, 0.16f, 0.5f}, 85.0f);
    uibuild::image(uibuild::node(prompt, "chestIcon", uibuild::kCentre, {-300.0f, 4.0f}, {120.0f, 120.0f}),
                   Color::white(), 0.0f, "ui/chest");
    uibuild::text(prompt, "tapText", uibuild::kCentre, {60.0f, 0.0f}, {620.0f, 150.0f}, "Tap to collect", 76.0f, kGold);
    wideAt(prompt, 0.0f, -330.0f);
    prompt.setActive(false);
    run.tapToCollect_chestTap = prompt;
}

}  // namespace

void buildResultScreens(engine::Engine& e, GameObject& canvas, StairCreator& run) {
    buildChestPrompt(canvas, run);
    // Nothing in a run shows this panel; a continue hides it with the failure screen.
    GameObject& endGame =
        uibuild::node(canvas, "endGame", uibuild::kCentre, {0.0f, 0.0f}, {engine::kCanvasWidth, engine::kCanvasHeight});
    uibuild::wide(endGame, uibuild::kCentre, {0.0f, 0.0f}, uibuild::kWideScreen);
    endGame.setActive(false);
    run.endGame = endGame;
    buildFailScreen(e, canvas, run);
    buildEndlessScreen(e, canvas, run);
    buildSuccessScreen(e, canvas, run);
}
