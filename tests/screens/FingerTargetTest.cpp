// Every control a finger can reach, on every screen, as a 412 x 915 portrait phone page lays the
// canvas out: at least 48 x 48 CSS pixels (126 canvas units there), and at least 8 CSS pixels
// clear of each of its neighbours. The walk goes through the menus, the panels, the store's
// cells in each state, a run, its pause and its result screens, and the house ads' cards.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "levels/LevelManager.h"
#include "platform/render/UiLayout.h"
#include "platform/services/HouseAds.h"
#include "run/StairCreator.h"
#include "screens/StoreGridManager.h"
#include "screens/StoreItem.h"
#include "support/GameFixture.h"

namespace {

using engine::render::CanvasFrame;
using engine::render::UiElement;
using engine::render::UiRect;

// The phone page: 412 CSS pixels wide, 915 tall.
const CanvasFrame kPhone = CanvasFrame::forScreen(412.0f, 915.0f);
constexpr float kFingerPx = 48.0f;
constexpr float kGapPx = 8.0f;

struct Target {
    std::string name;
    UiRect rect;
    UiRect visible;
    const engine::GameObject* object;
};

std::string describe(const engine::GameObject& o) {
    if (const auto* b = o.getComponent<engine::Button>(); b && !b->name.empty()) return b->name;
    for (const engine::GameObject* child : o.children())
        if (const engine::GameObject* face = child->name == "face" ? child : nullptr)
            for (const engine::GameObject* t : face->children())
                if (const auto* l = t->getComponent<engine::TextLabel>()) return l->text;
    if (const engine::GameObject* label = o.find("label"))
        if (const auto* l = label->getComponent<engine::TextLabel>()) return l->text;
    return o.name;
}

// The buttons a finger reaches on the phone: shown (not cut away by a scroll view) and not
// under a panel or a card.
std::vector<Target> targets(const engine::Engine& e) {
    const std::vector<UiElement> ui = engine::render::collectUi(e, kPhone);
    std::vector<Target> found;
    for (const UiElement& el : ui) {
        if (!el.button || el.object != &el.button->gameObject() || el.visibleRect().empty()) continue;
        const engine::render::Tappable t{el.object, el.button, el.visibleRect()};
        if (!engine::render::uncovered(ui, t)) continue;
        found.push_back({describe(*el.object), el.rect, el.visibleRect(), el.object});
    }
    return found;
}

float gapBetween(const UiRect& a, const UiRect& b) {
    const float dx = std::max(a.min.x - b.max().x, b.min.x - a.max().x);
    const float dy = std::max(a.min.y - b.max().y, b.min.y - a.max().y);
    return std::max(dx, dy);
}

}  // namespace

// Checks the controls now on screen; returns how many there were.
int checkTargets(const engine::Engine& e, const std::string& screen) {
    const std::vector<Target> found = targets(e);
    const float minSide = kFingerPx / kPhone.scale;
    const float minGap = kGapPx / kPhone.scale;
    for (const Target& t : found) {
        EXPECT_GE(t.rect.size.x, minSide) << screen << ": " << t.name << " is " << t.rect.size.x * kPhone.scale << " px wide";
        EXPECT_GE(t.rect.size.y, minSide) << screen << ": " << t.name << " is " << t.rect.size.y * kPhone.scale << " px tall";
    }
    for (std::size_t i = 0; i < found.size(); ++i)
        for (std::size_t j = i + 1; j < found.size(); ++j) {
            const Target& a = found[i];
            const Target& b = found[j];
            // A backdrop that takes taps (the pause overlay's) holds its controls.
            if (a.object->isChildOf(*b.object) || b.object->isChildOf(*a.object)) continue;
            // What a scroll view cuts away takes no finger.
            const float gap = gapBetween(a.visible, b.visible);
            EXPECT_GE(gap, minGap) << screen << ": " << a.name << " and " << b.name << " are " << gap * kPhone.scale << " px apart";
        }
    return static_cast<int>(found.size());
}

class FingerTargetTest : public ScreenFixture {
protected:
    StairCreator& run() { return *engine->mainCamera()->getComponent<StairCreator>(); }
    void until(const std::string& text) {
        for (int i = 0; i < 1200 && !shows(text); ++i) frame();
        ASSERT_TRUE(shows(text)) << text;
    }
};

TEST_F(FingerTargetTest, EveryControlOfEveryScreenIsAFingertipWideAndClearOfItsNeighbours) {
    // Far enough for owned, active, buyable and locked cells side by side.
    ASSERT_NO_FATAL_FAILURE(prepare(8, 0, 2000));
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_GE(checkTargets(*engine, "menu"), 8);

    for (const char* panel : {"INFO", "CHALLENGES", "SETTINGS"}) {
        ASSERT_NO_FATAL_FAILURE(tap(panel));
        EXPECT_GE(checkTargets(*engine, panel), 1) << panel;
        engine->input().pressBack();
        frames(2);
    }

    ASSERT_NO_FATAL_FAILURE(tap("STORE"));
    ASSERT_NO_FATAL_FAILURE(tap("buy blackBall"));
    ASSERT_TRUE(shows("ad goldBall"));
    ASSERT_TRUE(shows("use blackBall"));
    EXPECT_GE(checkTargets(*engine, "store"), 8);
    auto* view = object("BallsView").getComponent<engine::ScrollView>();
    view->scrollTo(view->maxScroll());
    EXPECT_GE(checkTargets(*engine, "store, scrolled down"), 6);
    ASSERT_NO_FATAL_FAILURE(tap("CLOSE"));

    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    until("READY TO GO!");
    EXPECT_GE(checkTargets(*engine, "VS menu"), 3);
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    EXPECT_GE(checkTargets(*engine, "VS run"), 1);
    run().EndGame(false);
    until("Play Levels");
    EXPECT_GE(checkTargets(*engine, "VS failure"), 3);
    ASSERT_NO_FATAL_FAILURE(tap("Play Levels"));

    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    frames(5);
    ASSERT_NO_FATAL_FAILURE(tap("pause"));
    EXPECT_GE(checkTargets(*engine, "pause"), 2);
    ASSERT_NO_FATAL_FAILURE(tap("tap to resume"));
    run().hasCheckpoint = true;  // it landed once, so a continue is offered
    run().EndGame(false);
    until("Retry");  // the continue offer and, from 0.45 s on, the plain button
    ASSERT_TRUE(shows("Continue"));
    EXPECT_GE(checkTargets(*engine, "failure"), 4);
    ASSERT_NO_FATAL_FAILURE(tap("Retry"));
    frames(3);
    run().EndGame(true);
    until("Next");
    ASSERT_TRUE(shows("x3 Coins"));
    EXPECT_GE(checkTargets(*engine, "success"), 4);

    ASSERT_NO_FATAL_FAILURE(tap("MENU"));
    ASSERT_NO_FATAL_FAILURE(tap("ENDLESS"));
    run().hasCheckpoint = true;
    run().EndGame(false);
    until("Retry");
    EXPECT_GE(checkTargets(*engine, "endless result"), 2);
}

// The cards the desktop's house ads draw themselves.
class HouseCardTargetTest : public GameFixture {};

TEST_F(HouseCardTargetTest, TheAdCardsAreFingertipWide) {
    ASSERT_NO_FATAL_FAILURE(launch());
    auto& ads = dynamic_cast<services::HouseAds&>(services::Locator::ads());
    while (engine->time() < 2.1) frame();
    ads.showInterstitial();
    while (engine->time() < 4.3) frame();  // its close control is up
    EXPECT_GE(checkTargets(*engine, "interstitial"), 2);
    ads.close();
    while (!ads.isRewardedReady()) frame();
    ads.showRewarded();
    frame();
    EXPECT_GE(checkTargets(*engine, "rewarded"), 1);
}
