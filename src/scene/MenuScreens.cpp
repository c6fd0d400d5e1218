/*
 * Builds the canvas that holds the menu, its panels, the pause controls and the drag hint, and
 * connects their buttons to manager components that sit together on one object. Each build
 * function makes its objects hidden and returns the root, which buildMenuScreens hands to the
 * manager that shows it. Creation order is drawing order, so the menu's root is made before the
 * panels and filled after them. Button handlers keep plain references to the managers, which
 * therefore have to live as long as the buttons. The run controller must already hold its opponent
 * ball and result screens, because both are read here.
 */
#include "scene/MenuScreens.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/services/Locator.h"
#include "platform/services/ReviewPrompt.h"
#include "run/LevelEndFail.h"
#include "run/LevelEndSuccess.h"
#include "run/StairCreator.h"
#include "scene/SettingsScreens.h"
#include "scene/StoreScreens.h"
#include "scene/UiBuilding.h"
#include "screens/BackKey.h"
#include "screens/ChallengeManager.h"
#include "screens/MainMenuManager.h"
#include "screens/MenuLooks.h"
#include "screens/PauseManager.h"
#include "screens/PromotionLinks.h"
#include "screens/RewardReveal.h"
#include "screens/SettingsManager.h"
#include "screens/StoreTabManager.h"

using engine::Color;
using engine::GameObject;
using namespace uibuild;

namespace {

// Drawn over the game's own display.
constexpr int kMenuCanvasOrder = 10;

const ButtonLook kSmallPill{kPill, kInk, 40.0f};
const ButtonLook kRowButton{kPill, kInk, 40.0f, 36.0f};
// A locked challenge's progress: warm, and dark enough to read on its row (over 4.5:1).
constexpr Color kProgressInk = Color::rgb255(176, 60, 30);
// The corner pills: a fingertip tall, stacked a finger's gap apart.
constexpr glm::vec2 kCornerPill{200, 130};

// The button starts hidden, and the caller stores it in the same PauseManager that its handler
// calls.
GameObject& buildPauseButton(GameObject& canvas, PauseManager& pause) {
    GameObject& b = node(canvas, "pauseButton", kTopLeft, {40, -40}, {130, 130});
    image(b, Color{0.1f, 0.08f, 0.2f, 0.35f}, 65.0f, "ui/circle");
    button(
        b, [&pause] { pause.Pause(); }, "pause");
    // Each bar is 22 wide and centred 20 from the middle, so they cover -31 to -9 and 9 to 31,
    // with a gap of 18 between them.
    for (float x : {-20.0f, 20.0f}) image(node(b, "bar", kCentre, {x, 0}, {22, 56}), Color::white(), 6.0f);
    b.setActive(false);
    return b;
}

// Returns one hidden object that both the run controller and the menu keep, so either of them may
// switch it. SlideHint gets the finger, its tip and the timing line to work on.
GameObject& buildSlideTutorial(GameObject& canvas) {
    // Low on the screen, under the stairs the ball lands on, so the hint never hides a landing.
    GameObject& tutorial = node(canvas, "slideTutorial", kBottom, {0, 30}, {900, 320});
    // Sideways it is narrower, its lines wrapped, so that it fits beside the stairs.
    wide(tutorial, kBottom, {0, 30}, {550, 440});
    // The wrapped sentence needs 150 of height instead of 80, which is why the timing text below
    // starts at -150 sideways rather than at -80. That text then ends 310 from the top, while the
    // finger's upper edge is at 440 - 22 - 90 = 328, so the two stay apart.
    wide(text(tutorial, "words", kTop, {0, 0}, {900, 80}, "Drag to turn the tower", 58).gameObject(), kTop, {0, 0},
         {550, 150});
    engine::TextLabel& timing = text(tutorial, "timing", kTop, {0, -80}, {900, 110},
                                     "when the ball is high,\nturn the next stair under it", 42);
    wide(timing.gameObject(), kTop, {0, -150}, {550, 160});
    GameObject& track = node(tutorial, "track", kBottom, {0, 60}, {640, 14});
    wide(track, kBottom, {0, 60}, {500, 14});
    image(track, Color{1, 1, 1, 0.45f}, 7.0f);
    // The finger is centred on the track: 22 plus half of 90 and 60 plus half of 14 both come to
    // 67. Moving or resizing one means adjusting the other.
    GameObject& finger = node(tutorial, "finger", kBottom, {0, 22}, {90, 90});
    image(finger, Color{1, 1, 1, 0.95f}, 45.0f, "ui/circle");
    engine::Image& tip = image(node(finger, "tip", kCentre, {0, 0}, {40, 40}), kAccent, 20.0f, "ui/circle");
    auto& hint = tutorial.addComponent<SlideHint>();
    hint.finger = finger.getComponent<engine::RectTransform>();
    hint.tip = tip;
    hint.timing = timing;
    tutorial.setActive(false);
    return tutorial;
}

// Fills the root made earlier and gives the menu the parts it changes later. The texts for the
// player's choice start empty and disabled. Whether RATE exists is settled once, during this call,
// so the review prompt has to be reachable through the Locator before the scene is built.
void fillMainMenu(GameObject& ui, MainMenuManager& menu, StoreTabManager& store, GameObject& settings) {
    menu.MainMenuUI = ui;

    // Sideways, the title and the drawn name stand at the top, the play row (ENDLESS, PLAY, VS)
    // under them and the row of panels at the foot.
    menu.levelText = &text(ui, "levelText", kTop, {0, -250}, {1000, 170}, "", 130);
    wideAt(menu.levelText->gameObject(), {0, -40});
    auto& choose = text(ui, "choosePlayer", kTop, {0, -440}, {900, 80}, "", 56);
    wideAt(choose.gameObject(), {0, -215});
    choose.enabled = false;
    menu.choosePlayer = &choose;
    // The drawn name's colour is random: it stands on a plate, white or black, that it reads on.
    GameObject& plate = node(ui, "playerNamePlate", kTop, {0, -530}, {640, 124});
    wideAt(plate, {0, -300});
    // The plate is made before the name so that it is drawn under it. Only its image is switched
    // off here; the object stays active, and NamePlate holds both the text and the image.
    auto& plateLook = image(plate, Color::white(), 62.0f);
    plateLook.enabled = false;
    auto& name = text(ui, "playerName", kTop, {0, -530}, {900, 120}, "", 92);
    wideAt(name.gameObject(), {0, -300});
    auto& namePlate = plate.addComponent<NamePlate>();
    namePlate.name = &name;
    namePlate.plate = &plateLook;
    name.enabled = false;
    menu.playerName = &name;

    // MainMenuUI is looked up when PLAY is tapped, not while building.
    GameObject& start =
        textButton(ui, "startButton", kBottom, {0, 610}, {620, 190}, "PLAY",
                   [&menu] { menu.PlayGame(menu.MainMenuUI.get()); }, {kAccent, Color::white(), 100.0f});
    wideAt(start, {0, 240});
    menu.startButton = start;

    // Upright, ENDLESS and VS are 360 wide at -195 and 195, which leaves 30 between them. Sideways
    // they flank PLAY on one centre line: 265 + 70 and 240 + 95 are both 335.
    wideAt(textButton(ui, "EndlessButton", kBottom, {-195, 420}, {360, 140}, "ENDLESS",
                      [&menu] { menu.PlayGameEndless(nullptr); }, {kPill, kInk, 52.0f}),
           {-560, 265});
    menu.VSButton = textButton(ui, "VSButton", kBottom, {195, 420}, {360, 140}, "VS",
                               [&menu] { menu.PlayGameMulti(nullptr); }, {kPill, kInk, 52.0f});
    wideAt(*menu.VSButton, {560, 265});
    // LEVELS takes exactly the place of VS in both layouts and starts hidden, so the two must not
    // be shown together.
    GameObject& levels = textButton(ui, "LevelsButton", kBottom, {195, 420}, {360, 140}, "LEVELS",
                                    [&menu] { menu.PlayGameLevels(nullptr); }, {kPill, kInk, 52.0f});
    wideAt(levels, {560, 265});
    levels.setActive(false);
    menu.LevelsButton = levels;

    // The store button wears the active skin's picture.
    GameObject& storeButton = node(ui, "StoreButton", kBottom, {-330, 200}, {300, 170});
    wideAt(storeButton, {-330, 40});
    image(storeButton, kPill, 36.0f);
    button(storeButton, [&store] { store.OpenPanel(); });
    // The picture is made without a sprite; ActiveSkinPreview receives it to put the skin there.
    auto& preview = storeButton.addComponent<ActiveSkinPreview>();
    preview.picture = &image(node(storeButton, "skin", kTop, {0, -12}, {92, 92}), Color::white());
    text(storeButton, "label", kBottom, {0, 6}, {300, 60}, "STORE", 40, kInk);

    // The panel is looked up at the tap through the menu's own field, so the field must be set by
    // then. SETTINGS below instead keeps a direct reference to its panel.
    wideAt(textButton(
               ui, "ChallengesButton", kBottom, {0, 200}, {300, 170}, "CHALLENGES",
               [&menu] { menu.ShowChallenges(menu.challanges.get()); }, kRowButton),
           {0, 40});
    wideAt(textButton(
               ui, "SettingsButton", kBottom, {330, 200}, {300, 170}, "SETTINGS",
               [&settings] { settings.setActive(true); }, kRowButton),
           {330, 40});

    // INFO ends 170 below the top edge and RATE starts at 192, which leaves 22 between them.
    // Sideways RATE starts at 270, which is INFO's 40 + 200 and a gap of 30.
    textButton(
        ui, "InfoButton", kTopLeft, {40, -40}, kCornerPill, "INFO", [&menu] { menu.ShowInfo(); }, kSmallPill);
    // RATE only where there is a rating page to go to.
    // Sideways RATE stands beside INFO, over the progress bar's column rather than in it.
    if (services::Locator::reviewPrompt().canRate())
        wideAt(textButton(
                   ui, "RateButton", kTopLeft, {40, -192}, kCornerPill, "RATE", [&menu] { menu.ShowReview(); },
                   kSmallPill),
               {270, -40});
    // BACK under the wallet, clear of the corner pills and of the VS title between them.
    GameObject& back = textButton(
        ui, "backButton", kTopRight, {-40, -150}, kCornerPill, "BACK", [&menu] { menu.PlayGameLevels(nullptr); },
        kSmallPill);
    // BACK starts hidden and calls the same method as LEVELS.
    back.setActive(false);
    menu.backButton = back;

    ui.setActive(false);
}

// Returns the card's parent, not the card, so that hiding it takes away the whole panel with
// whatever surrounds the card.
GameObject& buildInfo(GameObject& canvas, MainMenuManager& menu) {
    GameObject& card = panelCard(canvas, "InfoText", {920, 1240});
    wide(card, kCentre, {0, 0}, {1500, 820});
    text(card, "title", kTop, {0, -50}, {800, 110}, "HOW TO PLAY", 76, kInk);
    const char* body =
        "The ball bounces by itself. Drag left and right to turn the tower, so that the next stair is under the "
        "ball as it falls.\n\nA stair that catches the ball from below knocks it back down. Fall through the gaps "
        "onto the catcher below and the run is over.\n\nCoins you pick up pay for new balls in the store.";
    wide(text(card, "body", kTop, {0, -190}, {780, 760}, body, 44, kInk, false, engine::TextAlign::Left).gameObject(),
         kTop, {0, -170}, {1380, 460});
    // CLOSE calls the same ShowInfo as the INFO button, so that one method has to both open and
    // close the panel.
    textButton(card, "close", kBottom, {0, 50}, {360, 130}, "CLOSE", [&menu] { menu.ShowInfo(); },
               {kAccent, Color::white(), 52.0f});
    GameObject& panel = *card.parent();
    panel.setActive(false);
    return panel;
}

// Makes one row for each challenge and gives its claim button, claimed mark and progress text to
// the ChallengeManager on the panel, all under the same index.
GameObject& buildChallenges(GameObject& canvas) {
    GameObject& card = panelCard(canvas, "challenges", {940, 1460});
    // Sideways, the rows stand in two columns, three and two, with CLOSE under the second.
    wide(card, kCentre, {0, 0}, {1640, 840});
    GameObject& panel = *card.parent();
    text(card, "title", kTop, {0, -50}, {800, 110}, "CHALLENGES", 76, kInk);
    auto& manager = panel.addComponent<ChallengeManager>();
    // These two arrays turn the manager's numbered fields into something the loop can index. They
    // hold five entries while the loop runs to the size of kChallenges, so a sixth challenge needs
    // new fields and entries here first.
    engine::ObjectRef* controls[] = {&manager.chl1, &manager.chl2, &manager.chl3, &manager.chl4, &manager.chl5};
    engine::ObjectRef* marks[] = {&manager.cmchl1, &manager.cmchl2, &manager.cmchl3, &manager.cmchl4, &manager.cmchl5};
    for (std::size_t i = 0; i < ChallengeManager::kChallenges.size(); ++i) {
        const ChallengeManager::Challenge& c = ChallengeManager::kChallenges[i];
        // Rows are 210 apart and 190 tall. The fifth starts at -200 - 840 = -1040 and ends at
        // -1230, 50 above the top of CLOSE, which is 180 from the foot of the 1460 tall card.
        GameObject& row = node(card, c.id, kTop, {0, -200 - 210.0f * static_cast<float>(i)}, {860, 190});
        const float column = i < 3 ? -405.0f : 405.0f;
        // The row within a column is i % 3, so the fourth challenge (i = 3) starts the right
        // column at -180. Columns 790 wide, centred at -405 and 405, leave 20 between them.
        wide(row, kTop, {column, -180 - 210.0f * static_cast<float>(i % 3)}, {790, 190});
        image(row, Color::rgb255(238, 235, 248), 30.0f);
        // The texts are narrower sideways because the row is. The claim button's left edge moves
        // from 860 - 260 = 600 to 790 - 260 = 530, and a text 540 wide from 36 would reach 576; at
        // 480 it stops at 516.
        wide(text(row, "what", kLeft, {36, 42}, {540, 70}, ChallengeManager::Describe(c), 46, kInk, true,
                  engine::TextAlign::Left)
                 .gameObject(),
             kLeft, {36, 42}, {480, 70});
        wide(text(row, "pays", kLeft, {36, -14}, {540, 50}, "Pays " + ChallengeManager::DescribeReward(c), 36, kMuted,
                  false, engine::TextAlign::Left)
                 .gameObject(),
             kLeft, {36, -14}, {480, 50});
        // The handler outlives this pass of the loop, so it takes its own copy of the id. The same
        // id makes the last argument differ from row to row, though every button reads CLAIM.
        const std::string id = c.id;
        GameObject& claim = textButton(
            row, "claim", kRight, {-30, 0}, {230, 130}, "CLAIM", [&manager, id] { manager.ClaimReward(id); },
            {kGreen, Color::white(), 46.0f}, "claim " + id);
        // Locked until UpdateGUI finds the challenge unlocked; meanwhile the button shows how
        // far the player has come.
        claim.getComponent<engine::Button>()->interactable = false;
        manager.progressText[i] =
            &text(row, "progress", kLeft, {36, -62}, {540, 44}, "", 34, kProgressInk, true, engine::TextAlign::Left);
        wide(manager.progressText[i]->gameObject(), kLeft, {36, -62}, {480, 44});
        *controls[i] = claim;
        // The mark has the claim button's place and size, is made after it and is filled with the
        // row's own colour. Showing the mark therefore covers the button, without the button
        // having to be hidden.
        GameObject& mark = node(row, "claimed", kRight, {-30, 0}, {230, 130});
        image(mark, Color::rgb255(238, 235, 248), 0.0f);
        text(mark, "words", kCentre, {0, 0}, {230, 130}, "CLAIMED", 42, kGreen);
        mark.setActive(false);
        *marks[i] = mark;
    }
    wideAt(textButton(card, "close", kBottom, {0, 50}, {360, 130}, "CLOSE", [&panel] { panel.setActive(false); },
                      {kAccent, Color::white(), 52.0f}),
           {405, 60});
    panel.setActive(false);
    return panel;
}

// Leaves the title empty and the picture without a sprite for RewardReveal to fill. The panel goes
// into reveal.panel for its Close(), and is also returned for the back key's list.
GameObject& buildRewardReveal(GameObject& canvas, RewardReveal& reveal) {
    GameObject& card = panelCard(canvas, "rewardReveal", {860, 900});
    // Sideways, the ball on the left and the words with OK beside it.
    wide(card, kCentre, {0, 0}, {1300, 640});
    GameObject& panel = *card.parent();
    wideAt(text(card, "new", kTop, {0, -50}, {760, 70}, "NEW BALL", 46, kMuted).gameObject(), {230, -110});
    reveal.title = &text(card, "title", kTop, {0, -130}, {800, 110}, "", 76, kInk);
    wideAt(reveal.title->gameObject(), {230, -190});
    // Sideways the glow reaches from -540 to -220, and the 800 wide title, centred at 230, starts
    // at -170, so they keep 50 apart. The picture is a child of the glow and moves with it.
    GameObject& glow = node(card, "glow", kCentre, {0, 40}, {320, 320});
    wideAt(glow, {-380, 0});
    image(glow, Color::rgb255(255, 236, 170), 160.0f, "ui/circle");
    reveal.picture = &image(node(glow, "picture", kCentre, {0, 0}, {240, 240}), Color::white());
    wideAt(textButton(card, "ok", kBottom, {0, 60}, {360, 130}, "OK", [&reveal] { reveal.Close(); },
                      {kAccent, Color::white(), 56.0f}),
           {230, 80});
    panel.setActive(false);
    reveal.panel = panel;
    return panel;
}

// The dim cover is itself the button, so a tap outside MENU resumes the run. The cover keeps one
// size in both layouts; the words and MENU sit in a frame of their own, which changes to the wide
// screen's size.
GameObject& buildPauseOverlay(GameObject& canvas, PauseManager& pause, MainMenuManager& menu) {
    GameObject& overlay = node(canvas, "pauseOverlay", kCentre, {0, 0}, kCover);
    image(overlay, kDim);
    button(
        overlay, [&pause] { pause.Resume(); }, "resume");
    GameObject& middle = node(overlay, "middle", kCentre, {0, 0}, {engine::kCanvasWidth, engine::kCanvasHeight});
    wide(middle, kCentre, {0, 0}, kWideScreen);
    text(middle, "title", kCentre, {0, 160}, {900, 160}, "PAUSED", 120);
    text(middle, "hint", kCentre, {0, 20}, {900, 90}, "tap to resume", 60);
    textButton(middle, "menu", kCentre, {0, -260}, {360, 130}, "MENU", [&menu] { menu.ReturnMenu(); },
               {kPill, kInk, 52.0f});
    overlay.setActive(false);
    return overlay;
}

// The result screens' mode switches choose a game type through the menu, and their menu control
// leaves for it.
void wireModeSwitches(StairCreator& sc, MainMenuManager& menu) {
    // A screen that is missing, or has no menuButton, is passed over. Assigning onClick replaces
    // whatever handler the button had, so the new one plays the button sound itself.
    for (const engine::ObjectRef* screen : {&sc.levelEndFailUI, &sc.levelEndEndlessUI, &sc.levelEndSuccessUI}) {
        GameObject* control = *screen ? (*screen)->find("menuButton") : nullptr;
        auto* b = control ? control->getComponent<engine::Button>() : nullptr;
        if (!b) continue;
        b->onClick = [&menu, &e = control->engine()] {
            e.playSound("button");
            menu.ReturnMenu();
        };
    }
    // Takes the menu method as a member pointer, so one helper serves both VS and LEVELS. An empty
    // reference or an object without a Button is left alone. The chosen method gets a null object,
    // as it does from the main menu's own buttons.
    auto wire = [&menu](const engine::ObjectRef& control, void (MainMenuManager::*choose)(GameObject*)) {
        auto* b = control ? control->getComponent<engine::Button>() : nullptr;
        if (!b) return;
        b->onClick = [&menu, choose, &e = control->engine()] {
            e.playSound("button");
            (menu.*choose)(nullptr);
        };
    };
    // The failed and endless screens are both searched for a LevelEndFail, while the success
    // screen carries its switches in LevelEndSuccess and is wired separately below.
    for (const engine::ObjectRef* screen : {&sc.levelEndFailUI, &sc.levelEndEndlessUI})
        if (*screen)
            if (auto* fail = (*screen)->getComponent<LevelEndFail>()) {
                wire(fail->VSButton, &MainMenuManager::PlayGameMulti);
                wire(fail->LevelsButton, &MainMenuManager::PlayGameLevels);
            }
    if (sc.levelEndSuccessUI)
        if (auto* success = sc.levelEndSuccessUI->getComponent<LevelEndSuccess>()) {
            wire(success->VSButton, &MainMenuManager::PlayGameMulti);
            wire(success->LevelsButton, &MainMenuManager::PlayGameLevels);
        }
}

}  // namespace

// Runs after the HUD, which builds the result screens, and after the opponent ball is assigned.
// The order inside matters too: managers first, then the panels that refer to them, then the
// menu's buttons that open those panels.
void buildMenuScreens(engine::Engine& e, StairCreator& sc) {
    GameObject& canvas = e.createObject("MenuCanvas");
    canvas.addComponent<engine::Canvas>().order = kMenuCanvasOrder;

    GameObject& managers = e.createObject("MainMenuManager");
    auto& menu = managers.addComponent<MainMenuManager>();
    auto& pause = managers.addComponent<PauseManager>();
    auto& settings = managers.addComponent<SettingsManager>();
    auto& back = managers.addComponent<BackKey>();
    back.menu = &menu;
    back.pause = &pause;

    pause.pauseButton = buildPauseButton(canvas, pause);
    GameObject& tutorial = buildSlideTutorial(canvas);
    sc.slideTutorial = tutorial;
    menu.slideTutorial = tutorial;
    // Copies the reference as it stands now, so the run controller's enemyBall has to be set
    // before this call.
    menu.enemyBall = sc.enemyBall;

    // The menu is drawn under the panels it opens, so it comes first; its buttons are made once
    // the panels exist.
    GameObject& ui = node(canvas, "MainMenuUI", kCentre, {0, 0}, {engine::kCanvasWidth, engine::kCanvasHeight});
    wide(ui, kCentre, {0, 0}, kWideScreen);
    GameObject& info = buildInfo(canvas, menu);
    menu.InfoText = info;
    GameObject& challenges = buildChallenges(canvas);
    menu.challanges = challenges;
    StoreTabManager& store = buildStoreScreens(canvas);
    GameObject& settingsPanel = buildSettingsScreens(canvas, settings);
    pause.overlay = buildPauseOverlay(canvas, pause, menu);
    auto& reveal = managers.addComponent<RewardReveal>();
    reveal.menu = &menu;
    GameObject& revealPanel = buildRewardReveal(canvas, reveal);
    // Comes after the store and settings panels because its handlers bind references to both.
    fillMainMenu(ui, menu, store, settingsPanel);

    auto& links = managers.addComponent<PromotionLinks>();
    links.menu = &menu;
    links.store = &store;
    back.store = &store;
    // The reveal is built after the other three, so it is drawn over them, and it stands first in
    // this list. The store is not among the panels: the back key reaches it through its manager.
    back.panels = {revealPanel, info, challenges, settingsPanel};
    wireModeSwitches(sc, menu);
}
