#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Ref.h"
#include "platform/net/HttpUrl.h"
#include "platform/services/ReviewPrompt.h"

namespace engine {
class Engine;
}

namespace services {

class SettingsStore;

struct ReviewCardOptions {
    std::string title;
    std::string body;
    std::string rateLabel = "Rate";
    std::string laterLabel = "Not now";
    std::optional<HttpUrl> url;  // the rating page; without one the player is not asked
    // Opens an address in the system's browser (the window's backend provides it); true when it
    // did. Without one (no window) a rating cannot be opened.
    std::function<bool(const std::string&)> openUrl;
    bool closeByThemselves = false;  // unattended: the card goes as "Not now" after a while
    float unattendedSeconds = 5.0f;
};

// The desktop's review prompt: a card in the game's UI asking for a rating, shown at most once
// a launch and never again once the player chose to rate (kept in the settings as
// "reviewAnswered"). "Rate" opens the rating page; "Not now" closes the card.
class ReviewCard : public ReviewPrompt {
public:
    ReviewCard(engine::Engine& engine, SettingsStore& settings, ReviewCardOptions options);
    ~ReviewCard() override;

    void requestReview() override;
    bool canRate() const override { return options_.url.has_value(); }

    bool showing() const;
    void rate();
    void notNow();
    void tick();

    class Driver;

private:
    void build();
    void close();

    engine::Engine& engine_;
    SettingsStore& settings_;
    ReviewCardOptions options_;
    bool askedThisLaunch_ = false;
    double shownAt_ = 0.0;
    engine::Ref<Driver> driver_;
    engine::ObjectRef canvas_;
};

}  // namespace services
