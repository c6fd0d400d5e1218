/*
 * Shows promotions from the options as interstitial cards, rewarded cards and a banner, all drawn
 * with the engine's own UI. initialize() builds every object once, hidden, and later calls only
 * fill, show and hide them. A frame-driven tick() turns the banner, counts the open card down and
 * ends it. showing_ allows one card at a time, and finish() is the single way out of a card: it
 * hides it, starts the next loading wait and reports the result of a rewarded one. Cards and
 * banner take their promotions from one shared rotation.
 */
#include "platform/services/HouseAds.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Ui.h"

namespace services {

using engine::Color;
using engine::GameObject;

// Ticks the ads once a frame; it lives on the ads' own persistent object.
class HouseAds::Driver : public engine::Component {
public:
    HouseAds* owner = nullptr;
    // The frame's time step is ignored, because tick() measures from stored start times against
    // now().
    void update(float) override {
        if (owner) owner->tick();
    }
};

namespace {

const Color kInk = Color::rgb255(36, 38, 52);
const Color kPaper = Color::rgb255(250, 250, 252);
const Color kBadge = Color::rgb255(255, 206, 60);
const Color kBannerBack = Color::rgb255(34, 38, 60);

// Makes a child with its portrait placement. Anchor and pivot run from 0 to 1 with y upwards, so
// {0.5, 1} is the middle of the top edge and offsets down from it are negative.
GameObject& node(engine::Engine& e, const char* name, GameObject& parent, glm::vec2 anchor, glm::vec2 pivot,
                 glm::vec2 pos, glm::vec2 size) {
    GameObject& o = e.createObject(name, &parent);
    auto& r = o.addComponent<engine::RectTransform>();
    r.anchor = anchor;
    r.pivot = pivot;
    r.anchoredPosition = pos;
    r.size = size;
    return o;
}

// Where `o` goes on a landscape screen (see RectTransform::wide).
void wide(GameObject& o, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos, glm::vec2 size, float scale = 1.0f) {
    // `o` must already have a RectTransform, as those made by node() do; the pointer is not
    // checked.
    o.getComponent<engine::RectTransform>()->wide = engine::RectTransform::Placement{anchor, pivot, pos, size, scale};
}

engine::Image& fill(GameObject& o, Color color, float corner = 0.0f, std::string sprite = "") {
    auto& i = o.addComponent<engine::Image>();
    i.color = color;
    i.cornerRadius = corner;
    i.sprite = std::move(sprite);
    return i;
}

engine::TextLabel& text(GameObject& o, std::string t, float size, Color color, bool bold = true,
                        engine::TextAlign align = engine::TextAlign::Center) {
    auto& l = o.addComponent<engine::TextLabel>(std::move(t));
    l.fontSize = size;
    l.color = color;
    l.bold = bold;
    l.align = align;
    return l;
}

// Null both for an empty reference and for an object without that component. Callers skip the
// change then, so filling a card or banner whose object is gone does nothing.
template <class T>
T* part(const engine::ObjectRef& o) {
    return o ? o->getComponent<T>() : nullptr;
}

void setText(const engine::ObjectRef& o, const std::string& t) {
    if (auto* l = part<engine::TextLabel>(o)) l->text = t;
}

}  // namespace

HouseAds::HouseAds(engine::Engine& engine, HouseAdsOptions options)
    : Ads(engine.mainThread()), engine_(engine), options_(std::move(options)) {
    // One default promotion stands in for an empty list, so nextPromotion() never divides by zero
    // and always has an element to return.
    if (options_.promotions.empty()) options_.promotions.push_back({});
}

HouseAds::~HouseAds() {
    if (Driver* d = driver_.get()) {
        // The owner is cleared before the object is destroyed, so an update or a button press that
        // still reaches the driver finds no owner and does nothing. Without initialize() there is
        // no driver, and nothing to destroy.
        d->owner = nullptr;
        engine_.destroy(d->gameObject());
    }
}

// The cards count in time as it passes: the game holds its run while one is up.
double HouseAds::now() const { return engine_.unscaledTime(); }

void HouseAds::initialize() {
    // A second call must not build a second set of objects or restart the loading wait.
    if (initialized_) return;
    initialized_ = true;
    build();
    interstitialReadyAt_ = rewardedReadyAt_ = now() + options_.loadSeconds;
    // The banner's strip is kept from the start, empty until the banner fills it, so the game's
    // controls never move under a finger when it comes.
    if (options_.fill != AdFill::NoFill) {
        if (auto* canvas = part<engine::Canvas>(bannerCanvas_)) canvas->reserveBottom = bannerHeight();
        engine::setActive(bannerCanvas_, true);
    }
}

bool HouseAds::ready(double readyAt) const {
    // Nothing showing is required for both kinds, so an open interstitial also makes the rewarded
    // ad unready, and the other way round.
    return initialized_ && options_.fill != AdFill::NoFill && showing_ == Showing::Nothing && now() >= readyAt;
}

bool HouseAds::isInterstitialReady() const { return ready(interstitialReadyAt_); }
bool HouseAds::isRewardedReady() const { return ready(rewardedReadyAt_); }

void HouseAds::showInterstitial() {
    if (!isInterstitialReady()) {
        engine::Log::error("house ads: no interstitial is ready");
        return;
    }
    open(Showing::Interstitial);
}

void HouseAds::showRewarded() {
    // Callers should ask isRewardedReady() first: a call made too early is only logged, and
    // neither a completion nor a skip is reported for it.
    if (!isRewardedReady()) {
        engine::Log::error("house ads: no rewarded ad is ready");
        return;
    }
    open(Showing::Rewarded);
}

// Scales the banner to the full canvas width and keeps its proportions: a 320 by 50 size gives a
// height of 0.15625 of that width. A width of zero or less counts as 1 to avoid dividing by zero.
float HouseAds::bannerHeight() const {
    return engine::kCanvasWidth * static_cast<float>(bannerSize_.height) /
           static_cast<float>(std::max(1, bannerSize_.width));
}

void HouseAds::showBanner(BannerPosition position, BannerSize size) {
    // Ignored before initialize(), when there are no objects to fill, and under NoFill, where the
    // strip stays hidden.
    if (!initialized_ || options_.fill == AdFill::NoFill) return;
    bannerSize_ = size;
    const float h = bannerHeight();
    // A banner at the top gives back the space at the bottom that initialize() reserved.
    if (auto* canvas = part<engine::Canvas>(bannerCanvas_))
        canvas->reserveBottom = position == BannerPosition::Bottom ? h : 0.0f;
    if (auto* strip = part<engine::RectTransform>(bannerBack_)) {
        const bool top = position == BannerPosition::Top;
        strip->anchor = {0.5f, top ? 1.0f : 0.0f};
        strip->pivot = {0.5f, top ? 1.0f : 0.0f};
        strip->size = {engine::kCanvasWidth, h};
    }
    // The picture starts 16 from the left and is h - 28 wide, so it ends at h - 12; the texts
    // start at h + 8, leaving a gap of 20. Changing one number means changing the others, here and
    // in build().
    if (auto* picture = part<engine::RectTransform>(bannerPicture_)) picture->size = glm::vec2(h - 28.0f);
    for (const engine::ObjectRef* o : {&bannerTitle_, &bannerBody_})
        if (auto* r = part<engine::RectTransform>(*o)) r->anchoredPosition.x = h + 8.0f;
    fillBanner(nextPromotion());
    // The turn clock restarts here, so the new promotion gets its full time before tick() replaces
    // it.
    bannerTurnedAt_ = now();
    bannerShown_ = true;
    engine::setActive(bannerBadge_, true);
    engine::setActive(bannerCanvas_, true);
}

const HousePromotion& HouseAds::nextPromotion() {
    // The counter only grows and is wrapped at use: with three promotions, 4 picks index 1. A card
    // takes its turn from the same counter, so the banner's next promotion skips the one the card
    // showed.
    const HousePromotion& p = options_.promotions[nextPromotion_ % options_.promotions.size()];
    ++nextPromotion_;
    return p;
}

void HouseAds::open(Showing kind) {
    showing_ = kind;
    shownAt_ = now();
    // Must come before the action button is set below, since fillCard() stores the link that
    // decides whether the button shows.
    fillCard(nextPromotion());
    const bool rewarded = kind == Showing::Rewarded;
    // A rewarded card is watched to its end; only an interstitial leads elsewhere.
    engine::setActive(cardAction_, !rewarded && !cardLink_.empty());
    engine::setActive(countdown_, rewarded);
    engine::setActive(countdownBar_, rewarded);
    // A rewarded ad can be closed at once (and forfeits its reward); an interstitial only after
    // its delay.
    engine::setActive(closeButton_, rewarded);
    engine::setActive(closeWait_, !rewarded);
    engine::setActive(cardCanvas_, true);
    // Run at once so that the card appears with its own countdown and buttons rather than those
    // left by the card before. It needs showing_ and shownAt_ set, and with a duration of zero it
    // can already finish the card.
    tick();
}

void HouseAds::close() {
    // The delay is checked here as well as by hiding the button, so a close that comes too early
    // is ignored. A rewarded ad closed at any moment finishes as not completed.
    if (showing_ == Showing::Interstitial && now() - shownAt_ >= options_.interstitialCloseDelay)
        finish(false);
    else if (showing_ == Showing::Rewarded)
        finish(false);
}

void HouseAds::playNow() {
    // The close delay does not apply here: following the link ends an interstitial at any time.
    if (showing_ != Showing::Interstitial) return;
    // Copied so that the callback's text stays unchanged even if opening the link leads to another
    // card, which would overwrite cardLink_.
    const std::string link = cardLink_;
    finish(false);
    if (options_.openLink && !link.empty()) options_.openLink(link);
}

void HouseAds::finish(bool completed) {
    const Showing was = showing_;
    // State is cleared before anything is reported, so by the time a result goes out no card
    // counts as showing. The kind is saved first because the rest still depends on it.
    showing_ = Showing::Nothing;
    engine::setActive(cardCanvas_, false);
    const double next = now() + options_.loadSeconds;
    if (was == Showing::Interstitial) interstitialReadyAt_ = next;
    // An interstitial has no result to report; only a rewarded ad goes on to the calls below.
    if (was != Showing::Rewarded) return;
    rewardedReadyAt_ = next;
    // Under Skip even a card watched to its end is reported as skipped.
    if (completed && options_.fill != AdFill::Skip)
        reportCompleted("house", "rewarded");
    else
        reportSkipped("house", "rewarded");
}

void HouseAds::tick() {
    const double t = now();
    // The banner keeps turning while a card is open. With a single promotion there is nothing to
    // turn to, so it is left alone.
    if (bannerShown_ && options_.promotions.size() > 1 && t - bannerTurnedAt_ >= options_.bannerTurnSeconds) {
        fillBanner(nextPromotion());
        bannerTurnedAt_ = t;
    }
    const double elapsed = t - shownAt_;
    if (showing_ == Showing::Interstitial) {
        const bool closable = elapsed >= options_.interstitialCloseDelay;
        engine::setActive(closeButton_, closable);
        engine::setActive(closeWait_, !closable);
        // Rounded up so the count never shows 0 while the button is still hidden: a delay of 5 at
        // 3.2 seconds leaves 1.8 and shows 2.
        if (!closable)
            setText(closeWait_, std::to_string(static_cast<int>(std::ceil(options_.interstitialCloseDelay - elapsed))));
        // Without this option an interstitial stays until the player closes it or follows its
        // link.
        if (options_.closeByThemselves && elapsed >= options_.interstitialSeconds) finish(false);
    } else if (showing_ == Showing::Rewarded) {
        const double left = options_.rewardedSeconds - elapsed;
        // Checked before the division below: time left above zero means rewardedSeconds is above
        // zero too. With 10 seconds and 2.5 elapsed, 7.5 are left, the label says 8 and the bar is
        // a quarter full.
        if (left <= 0.0) {
            finish(true);
            return;
        }
        setText(countdown_, "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s");
        if (auto* bar = part<engine::Image>(countdownFill_))
            bar->fillAmount = static_cast<float>(std::clamp(elapsed / options_.rewardedSeconds, 0.0, 1.0));
    }
}

void HouseAds::fillCard(const HousePromotion& p) {
    cardLink_ = p.link;
    setText(cardTitle_, p.title);
    setText(cardBody_, p.body);
    if (auto* header = part<engine::Image>(cardHeader_)) header->color = p.accent;
    // The foot has no reference of its own and is found by name, so "foot" must match the name
    // given in build(). It takes the header's colour, or its square corners would show as a
    // separate strip.
    if (auto* foot =
            part<engine::Image>(cardHeader_ ? engine::ObjectRef(cardHeader_->find("foot")) : engine::ObjectRef()))
        foot->color = p.accent;
    if (auto* action = part<engine::Image>(cardAction_)) action->color = p.accent;
    if (auto* picture = part<engine::Image>(cardPicture_)) picture->sprite = p.sprite;
    // A promotion without a sprite hides the picture, which would otherwise be a plain white
    // square.
    engine::setActive(cardPicture_, !p.sprite.empty());
}

void HouseAds::fillBanner(const HousePromotion& p) {
    setText(bannerTitle_, p.title);
    setText(bannerBody_, p.body);
    if (auto* picture = part<engine::Image>(bannerPicture_)) picture->sprite = p.sprite;
    engine::setActive(bannerPicture_, !p.sprite.empty());
}

void HouseAds::build() {
    engine::Engine& e = engine_;
    GameObject& root = e.createObject("HouseAds");
    driver_ = &root.addComponent<Driver>();
    driver_->owner = this;
    // The ads have to outlive a scene change, and both canvases hang under this root.
    e.dontDestroyOnLoad(root);

    // The banner: below every card, above the game's own canvases.
    GameObject& banner = e.createObject("HouseAdBanner", &root);
    // Must stay below the card's 1000, or the banner would be drawn over an open card.
    banner.addComponent<engine::Canvas>().order = 900;
    const float h = bannerHeight();
    GameObject& strip = node(e, "strip", banner, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 0}, {engine::kCanvasWidth, h});
    fill(strip, kBannerBack);
    GameObject& picture = node(e, "picture", strip, {0.0f, 0.5f}, {0.0f, 0.5f}, {16, 0}, glm::vec2(h - 28.0f));
    fill(picture, Color::white());
    GameObject& title = node(e, "title", strip, {0.0f, 0.5f}, {0.0f, 0.5f}, {h + 8.0f, 28}, {780, 64});
    text(title, "", 46, Color::white(), true, engine::TextAlign::Left);
    GameObject& body = node(e, "body", strip, {0.0f, 0.5f}, {0.0f, 0.5f}, {h + 8.0f, -34}, {880, 80});
    text(body, "", 30, Color::rgb255(200, 206, 230), false, engine::TextAlign::Left);
    // Sideways the small print and the badge are a little larger: 12 CSS pixels on a phone page.
    wide(body, {0.0f, 0.5f}, {0.0f, 0.5f}, {h + 8.0f, -34}, {800, 80}, 1.1f);
    GameObject& badge = node(e, "adBadge", strip, {1.0f, 1.0f}, {1.0f, 1.0f}, {-12, -12}, {76, 40});
    fill(badge, kBadge, 10);
    wide(badge, {1.0f, 1.0f}, {1.0f, 1.0f}, {-12, -12}, {76, 40}, 1.2f);
    text(node(e, "label", badge, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {76, 40}), "AD", 28, kInk);
    // Until the banner fills, its strip is bare.
    picture.setActive(false);
    badge.setActive(false);
    bannerBadge_ = badge;
    banner.setActive(false);
    bannerCanvas_ = banner;
    bannerBack_ = strip;
    bannerPicture_ = picture;
    bannerTitle_ = title;
    bannerBody_ = body;

    // The card, over everything; its dimmed backdrop takes every tap meant for the game's UI.
    GameObject& cardRoot = e.createObject("HouseAdCard", &root);
    auto& cardCanvas = cardRoot.addComponent<engine::Canvas>();
    cardCanvas.order = 1000;
    cardCanvas.wholeScreen = true;
    fill(node(e, "dim", cardRoot, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {6000, 6000}), Color{0.04f, 0.04f, 0.08f, 0.78f});
    GameObject& card = node(e, "card", cardRoot, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {920, 1340});
    // Sideways the picture's header takes the card's left side and the words and buttons its right.
    constexpr float kWideCardHeight = 860.0f;
    // The wide card spans -780 to 780 from its centre and the header covers the left 700, up to
    // -80. The middle of what remains, -80 to 780, is 350.
    constexpr float kWideRightX = 350.0f;
    wide(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1560, kWideCardHeight});
    fill(card, kPaper, 56);
    GameObject& header = node(e, "header", card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {920, 560});
    wide(header, {0.0f, 0.5f}, {0.0f, 0.5f}, {0, 0}, {700, kWideCardHeight});
    fill(header, Color::white(), 56);
    // Square lower corners where the header meets the card's body.
    GameObject& headerFoot = node(e, "foot", header, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 0}, {920, 60});
    wide(headerFoot, {1.0f, 0.5f}, {1.0f, 0.5f}, {0, 0}, {60, kWideCardHeight});
    fill(headerFoot, Color::white());
    GameObject& art = node(e, "picture", header, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {380, 380});
    fill(art, Color::white());
    GameObject& cardBadge = node(e, "adBadge", card, {0.0f, 1.0f}, {0.0f, 1.0f}, {32, -32}, {120, 60});
    fill(cardBadge, kBadge, 14);
    text(node(e, "label", cardBadge, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 60}), "AD", 40, kInk);

    GameObject& track = node(e, "countdownBar", card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -588}, {820, 18});
    wide(track, {0.5f, 1.0f}, {0.5f, 1.0f}, {kWideRightX, -200}, {700, 18});
    fill(track, Color::rgb255(222, 224, 232), 9);
    // The same size as its track in both layouts, since progress is drawn through fillAmount and
    // not by resizing.
    GameObject& barObject = node(e, "fill", track, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {820, 18});
    wide(barObject, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {700, 18});
    auto& barFill = fill(barObject, Color::rgb255(63, 166, 92), 9);
    barFill.fill = engine::FillMethod::Horizontal;
    barFill.fillAmount = 0.0f;
    GameObject& countdown = node(e, "countdown", card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -640}, {820, 64});
    wide(countdown, {0.5f, 1.0f}, {0.5f, 1.0f}, {kWideRightX, -250}, {700, 64});
    text(countdown, "", 44, Color::rgb255(63, 166, 92));

    GameObject& cardTitle = node(e, "title", card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -740}, {840, 120});
    wide(cardTitle, {0.5f, 1.0f}, {0.5f, 1.0f}, {kWideRightX, -320}, {760, 120});
    text(cardTitle, "", 80, kInk);
    // Upright, the body ends 1110 below the card's top and the action button begins at 1120;
    // sideways the two meet at 640 and 660. A taller body would run into the button.
    GameObject& cardBody = node(e, "body", card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -900}, {800, 210});
    wide(cardBody, {0.5f, 1.0f}, {0.5f, 1.0f}, {kWideRightX, -450}, {760, 190});
    text(cardBody, "", 50, Color::rgb255(96, 100, 120), false);
    GameObject& action = node(e, "action", card, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 80}, {620, 140});
    wide(action, {0.5f, 0.0f}, {0.5f, 0.0f}, {kWideRightX, 60}, {620, 140});
    fill(action, Color::white(), 70);
    text(node(e, "label", action, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {620, 140}), "PLAY NOW", 60, Color::white());
    // The handlers hold a reference to the driver, not to this object, so a press after the ads
    // are gone finds no driver or no owner and is dropped.
    engine::Ref<Driver> owner = driver_;
    action.addComponent<engine::Button>().onClick = [owner] {
        if (Driver* d = owner.get(); d && d->owner) d->owner->playNow();
    };

    // A fingertip across, in the card's corner.
    GameObject& closeButton = node(e, "close", card, {1.0f, 1.0f}, {1.0f, 1.0f}, {-24, -24}, {130, 130});
    fill(closeButton, Color{0.1f, 0.1f, 0.14f, 0.85f}, 65, "ui/circle");
    text(node(e, "label", closeButton, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {130, 130}), "\u00d7", 84, Color::white());
    auto& press = closeButton.addComponent<engine::Button>();
    press.name = "close ad";
    engine::Ref<Driver> driver = driver_;
    press.onClick = [driver] {
        if (Driver* d = driver.get(); d && d->owner) d->owner->close();
    };
    // Sits exactly where the close button does and has no Button of its own. An interstitial shows
    // one or the other, so the count turns into the cross in place.
    GameObject& closeWait = node(e, "closeWait", card, {1.0f, 1.0f}, {1.0f, 1.0f}, {-24, -24}, {130, 130});
    fill(closeWait, Color{0.1f, 0.1f, 0.14f, 0.45f}, 65, "ui/circle");
    text(closeWait, "", 50, Color::white());

    // Hidden only once its children are made; open() and finish() switch the whole card through
    // this one object.
    cardRoot.setActive(false);
    cardCanvas_ = cardRoot;
    cardHeader_ = header;
    cardPicture_ = art;
    cardTitle_ = cardTitle;
    cardBody_ = cardBody;
    cardAction_ = action;
    countdown_ = countdown;
    countdownBar_ = track;
    countdownFill_ = barObject;
    closeButton_ = closeButton;
    closeWait_ = closeWait;
}

}  // namespace services
