/*
 * Puts a rating card on screen and acts on the player's choice. requestReview checks its gates,
 * builds the object tree when it first gets through and switches it active; rate and notNow both
 * end in close, which only hides the tree. The engine reaches the card through Driver, a component
 * on the root whose owner pointer leads back here: its update runs the timeout, and the button
 * handlers go through it too. The destructor clears that pointer before it destroys the tree, so a
 * late call finds no owner.
 */
#include "platform/services/ReviewCard.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Ui.h"
#include "platform/services/SettingsStore.h"

namespace services {

using engine::Color;
using engine::GameObject;

namespace {

// Set to 1 once the rating page was opened. Declining leaves it unset, so a later launch may ask
// again.
constexpr const char* kAnswered = "reviewAnswered";

GameObject& node(engine::Engine& e, const char* name, GameObject& parent, glm::vec2 anchor, glm::vec2 pos,
                 glm::vec2 size) {
    GameObject& o = e.createObject(name, &parent);
    auto& r = o.addComponent<engine::RectTransform>();
    r.anchor = anchor;
    r.anchoredPosition = pos;
    r.size = size;
    return o;
}

void fill(GameObject& o, Color color, float corner = 0.0f) {
    auto& i = o.addComponent<engine::Image>();
    i.color = color;
    i.cornerRadius = corner;
}

void text(GameObject& o, const std::string& t, float size, Color color, bool bold) {
    auto& l = o.addComponent<engine::TextLabel>(t);
    l.fontSize = size;
    l.color = color;
    l.bold = bold;
}

}  // namespace

class ReviewCard::Driver : public engine::Component {
public:
    ReviewCard* owner = nullptr;
    void update(float) override {
        if (owner) owner->tick();
    }
};

ReviewCard::ReviewCard(engine::Engine& engine, SettingsStore& settings, ReviewCardOptions options)
    : engine_(engine), settings_(settings), options_(std::move(options)) {}

ReviewCard::~ReviewCard() {
    // Null when build never ran; then there is no tree to take down.
    if (Driver* d = driver_.get()) {
        d->owner = nullptr;
        engine_.destroy(d->gameObject());
    }
}

bool ReviewCard::showing() const { return canvas_ && canvas_->activeSelf(); }

void ReviewCard::requestReview() {
    if (askedThisLaunch_ || settings_.getInt(kAnswered, 0) != 0) return;
    // This returns before askedThisLaunch_ is set, so each further request without a url logs the
    // line again.
    if (!options_.url) {
        engine::Log::info("review prompt: no rating page is set (reviewUrl), so the player is not asked");
        return;
    }
    // Not reset anywhere, so neither "Not now" nor a failed opening brings the card back in this
    // launch.
    askedThisLaunch_ = true;
    if (!canvas_) build();
    shownAt_ = engine_.time();
    canvas_->setActive(true);
}

void ReviewCard::rate() {
    // Also guards the dereference below: the card only becomes active after requestReview has
    // found a url.
    if (!showing()) return;
    const std::string address = options_.url->text();
    // The answer is stored only when openUrl reports true. Otherwise the card still closes, and
    // the next launch can ask again.
    if (options_.openUrl && options_.openUrl(address))
        settings_.setInt(kAnswered, 1);
    else
        engine::Log::error("review prompt: could not open " + address);
    close();
}

void ReviewCard::notNow() { close(); }

void ReviewCard::close() {
    if (canvas_) canvas_->setActive(false);
}

// Runs from Driver::update. With closeByThemselves set and the default 5 seconds, a card shown at
// engine time 12.0 closes on the first tick at 17.0 or later, with nothing stored.
void ReviewCard::tick() {
    if (showing() && options_.closeByThemselves && engine_.time() - shownAt_ >= options_.unattendedSeconds) notNow();
}

void ReviewCard::build() {
    engine::Engine& e = engine_;
    GameObject& root = e.createObject("ReviewCard");
    driver_ = &root.addComponent<Driver>();
    driver_->owner = this;
    auto& canvas = root.addComponent<engine::Canvas>();
    canvas.order = 1100;
    canvas.wholeScreen = true;
    // Keeps the card through a scene load; askedThisLaunch_ would stop a lost one from being shown
    // again.
    e.dontDestroyOnLoad(root);

    fill(node(e, "dim", root, {0.5f, 0.5f}, {0, 0}, {6000, 6000}), Color{0.04f, 0.04f, 0.08f, 0.6f});
    GameObject& card = node(e, "card", root, {0.5f, 0.5f}, {0, 0}, {860, 760});
    fill(card, Color::rgb255(250, 250, 252), 56);
    text(node(e, "stars", card, {0.5f, 1.0f}, {0, -120}, {760, 120}), "\u2605\u2605\u2605\u2605\u2605", 96,
         Color::rgb255(255, 190, 40), true);
    text(node(e, "title", card, {0.5f, 1.0f}, {0, -250}, {780, 100}), options_.title, 68, Color::rgb255(36, 38, 52),
         true);
    text(node(e, "body", card, {0.5f, 1.0f}, {0, -380}, {760, 150}), options_.body, 46, Color::rgb255(96, 100, 120),
         false);

    // The handlers capture this reference instead of the card itself, so a click after the card is
    // gone finds no driver or a null owner and does nothing.
    engine::Ref<Driver> driver = driver_;
    auto button = [&](const char* name, float x, const std::string& label, Color colour, bool rates) {
        GameObject& b = node(e, name, card, {0.5f, 0.0f}, {x, 110}, {340, 130});
        fill(b, colour, 65);
        text(node(e, "label", b, {0.5f, 0.5f}, {0, 0}, {340, 130}), label, 54, Color::white(), true);
        b.addComponent<engine::Button>().onClick = [driver, rates] {
            Driver* d = driver.get();
            if (!d || !d->owner) return;
            if (rates)
                d->owner->rate();
            else
                d->owner->notNow();
        };
    };
    // The offsets lie 380 apart and each button is 340 wide, which leaves a gap of 40.
    button("notNow", -190, options_.laterLabel, Color::rgb255(150, 154, 170), false);
    button("rate", 190, options_.rateLabel, Color::rgb255(63, 166, 92), true);
    root.setActive(false);
    canvas_ = root;
}

}  // namespace services
