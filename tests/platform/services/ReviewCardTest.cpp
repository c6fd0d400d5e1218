// The desktop review card: once a launch at most, never after the player chose to rate, the
// rating page opened through the window's opener, and "Not now" leaving the next launch free
// to ask again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/UiInput.h"
#include "platform/render/UiLayout.h"
#include "platform/services/ReviewCard.h"
#include "platform/services/SettingsStore.h"

using services::ReviewCard;

namespace {

// One launch: an engine, the card over it, and the browser that records what it was asked.
struct Launch {
    engine::Engine e;
    engine::render::UiInput ui;
    std::vector<std::string> opened;
    bool browserWorks = true;
    ReviewCard card;

    Launch(services::SettingsStore& settings, const char* url = "https://example.org/rate/ringhop",
           bool unattended = false)
        : card(e, settings, options(url, unattended)) {
        e.setUiStep([this] { ui.step(e); });
    }
    services::ReviewCardOptions options(const char* url, bool unattended) {
        services::ReviewCardOptions o;
        o.title = "Enjoying it?";
        o.body = "Rate it";
        o.url = services::parseHttpUrl(url);
        o.openUrl = [this](const std::string& u) {
            opened.push_back(u);
            return browserWorks;
        };
        o.closeByThemselves = unattended;
        return o;
    }
    void tap(const std::string& label) {
        const auto found = engine::render::findTappable(
            engine::render::collectUi(e, engine::render::CanvasFrame::fit(1080, 1920)), label);
        ASSERT_EQ(found.size(), 1u) << label;
        const glm::vec2 at = found[0].rect.min + found[0].rect.size * 0.5f;
        e.input().press(at.x, 1920.0f - at.y);
        e.step(0.05f);
        e.input().release();
        e.step(0.05f);
    }
};

}  // namespace

TEST(ReviewCard, RatingOpensThePageAndThePlayerIsNeverAskedAgain) {
    services::SettingsStore settings;
    {
        Launch first(settings);
        first.card.requestReview();
        EXPECT_TRUE(first.card.showing());
        first.tap("Rate");
        EXPECT_FALSE(first.card.showing());
        EXPECT_EQ(first.opened, std::vector<std::string>{"https://example.org/rate/ringhop"});
        EXPECT_EQ(settings.getInt("reviewAnswered"), 1);
    }
    Launch second(settings);
    second.card.requestReview();
    EXPECT_FALSE(second.card.showing());
}

TEST(ReviewCard, NotNowClosesItForThisLaunchOnly) {
    services::SettingsStore settings;
    {
        Launch first(settings);
        first.card.requestReview();
        first.tap("Not now");
        EXPECT_FALSE(first.card.showing());
        first.card.requestReview();  // once a launch at most
        EXPECT_FALSE(first.card.showing());
        EXPECT_TRUE(first.opened.empty());
    }
    EXPECT_FALSE(settings.hasKey("reviewAnswered"));
    Launch second(settings);
    second.card.requestReview();
    EXPECT_TRUE(second.card.showing());
}

TEST(ReviewCard, ABrowserThatCannotOpenThePageLeavesTheQuestionOpen) {
    services::SettingsStore settings;
    engine::LogCapture log;
    Launch l(settings);
    l.browserWorks = false;
    l.card.requestReview();
    l.tap("Rate");
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
    EXPECT_FALSE(settings.hasKey("reviewAnswered"));
}

TEST(ReviewCard, WithoutARatingPageNobodyIsAskedAndUnattendedTheCardGoesByItself) {
    services::SettingsStore settings;
    {
        Launch none(settings, "");
        none.card.requestReview();
        EXPECT_FALSE(none.card.showing());
    }
    Launch unattended(settings, "https://example.org/", true);
    unattended.card.requestReview();
    while (unattended.e.time() < 4.9) unattended.e.step(0.05f);
    EXPECT_TRUE(unattended.card.showing());
    while (unattended.e.time() < 5.1) unattended.e.step(0.05f);
    EXPECT_FALSE(unattended.card.showing());
    EXPECT_FALSE(settings.hasKey("reviewAnswered"));
}
