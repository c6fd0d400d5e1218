#include "scene/StoreScreens.h"

#include <string>

#include "actors/CoinLabel.h"
#include "platform/core/Engine.h"
#include "scene/UiBuilding.h"
#include "screens/StoreGridManager.h"
#include "screens/StoreTabManager.h"
#include "store/StoreItem.h"

using engine::Color;
using engine::GameObject;
using namespace uibuild;

namespace {

constexpr glm::vec2 kCellSize{430, 190};
constexpr glm::vec2 kViewSize{950, 1000};
const char* const kCellBackground = "StoreBackgrounds/cell";
const char* const kOwnedBackground = "StoreBackgrounds/owned";
const char* const kActiveBackground = "StoreBackgrounds/active";

// Cells hang from the top-left corner of the grid's content.
void buildStoreCell(GameObject& root) {
    auto& r = root.addComponent<engine::RectTransform>();
    r.anchor = r.pivot = kTopLeft;
    r.size = kCellSize;
    auto& item = root.addComponent<StoreItem>();
    item.ownedBackground = kOwnedBackground;
    item.activeBackground = kActiveBackground;

    GameObject& background = node(root, "background", kCentre, {0, 0}, kCellSize);
    image(background, Color::white(), 30.0f, kCellBackground);
    item.background = background;
    item.image = &image(node(root, "image", kLeft, {22, 0}, {150, 150}), Color::white());
    item.nameText = &text(root, "name", kTopLeft, {190, -18}, {225, 64}, "", 44, kInk, true, engine::TextAlign::Left);

    // The purchase group is the coin button itself: a coin and the price.
    GameObject& buy = node(root, "buyButtons", kTopLeft, {190, -96}, {150, 78});
    image(buy, kGold, 39.0f);
    button(buy, [&item] { item.BuyWithCoin(); });
    image(node(buy, "coin", kLeft, {10, 0}, {46, 46}), Color::white(), 0.0f, "ui/coin");
    item.coinAmount_buyButtons = &text(buy, "price", kRight, {-12, 0}, {86, 70}, "", 38, kInk, true, engine::TextAlign::Right);
    buy.setActive(false);
    item.buyButtons = buy;

    GameObject& ad = textButton(root, "buyWithAd", kTopLeft, {348, -96}, {68, 78}, "AD", [&item] { item.BuyWithAd(); },
                                {kAccent, Color::white(), 32.0f, 24.0f});
    ad.setActive(false);
    item.buyWithAd = ad;

    GameObject& lock = node(root, "unlockWarning", kTopLeft, {190, -84}, {225, 96});
    image(node(lock, "lock", kLeft, {0, 0}, {64, 64}), kMuted, 0.0f, "ui/lock");
    text(lock, "level", kRight, {0, 0}, {150, 96}, "", 36, kMuted, true, engine::TextAlign::Left);
    lock.setActive(false);
    item.unlockWarning = lock;

    GameObject& use = textButton(root, "activateButton", kTopLeft, {190, -96}, {225, 78}, "USE", [&item] { item.ActivateItem(); },
                                 {kGreen, Color::white(), 42.0f});
    use.setActive(false);
    item.activateButton = use;

    // Drawn over the activate button, which an active item keeps but can't press.
    GameObject& active = node(root, "activeIcon", kTopLeft, {190, -96}, {225, 78});
    image(active, Color::rgb255(214, 242, 220), 39.0f);
    text(active, "words", kCentre, {0, 0}, {225, 78}, "IN USE", 40, kGreen);
    active.setActive(false);
    item.activeIcon = active;
}

const engine::Template kStoreCell{"storeItem", buildStoreCell};

GameObject& buildGrid(GameObject& card, const char* name, ItemType type, StoreTabManager& tabs) {
    GameObject& view = node(card, name, kTop, {0, -300}, kViewSize);
    image(view, Color::rgb255(244, 242, 250), 30.0f);
    GameObject& content = node(view, "content", kTopLeft, {0, 0}, {kViewSize.x, kViewSize.y});
    view.addComponent<engine::ScrollView>().content = content.getComponent<engine::RectTransform>();
    auto& grid = view.addComponent<StoreGridManager>();
    grid.storeItemTemplate = &kStoreCell;
    grid.context = content;
    grid.itemType = type;
    tabs.scrollViews.emplace_back(view);
    return view;
}

}  // namespace

StoreTabManager& buildStoreScreens(GameObject& canvas) {
    engine::Resources& res = canvas.engine().resources();
    res.addSprite(kCellBackground, {kCellBackground, "", Color::rgb255(232, 228, 244)});
    res.addSprite(kOwnedBackground, {kOwnedBackground, "", Color::white()});
    res.addSprite(kActiveBackground, {kActiveBackground, "", Color::rgb255(226, 247, 230)});

    GameObject& card = panelCard(canvas, "store", {1010, 1700});
    GameObject& panel = *card.parent();
    auto& tabs = panel.addComponent<StoreTabManager>();
    tabs.selectedTab = kGold;
    text(card, "title", kTopLeft, {50, -40}, {500, 110}, "STORE", 80, kInk, true, engine::TextAlign::Left);

    GameObject& wallet = node(card, "wallet", kTopRight, {-45, -50}, {280, 90});
    image(wallet, Color::rgb255(238, 235, 248), 45.0f);
    image(node(wallet, "coin", kLeft, {14, 0}, {62, 62}), Color::white(), 0.0f, "ui/coin");
    wallet.addComponent<CoinLabel>().coinText =
        &text(wallet, "amount", kRight, {-26, 0}, {180, 80}, "", 52, kInk, true, engine::TextAlign::Right);

    GameObject& balls = buildGrid(card, "BallsView", ItemType::BallSkin, tabs);
    // Rewarded ads that buy an item hand it to this grid.
    balls.tag = "StoreGridManager";
    GameObject& trails = buildGrid(card, "TrailsView", ItemType::TrailSkin, tabs);
    text(trails, "none", kCentre, {0, 0}, {800, 100}, "No trails to buy", 48, kMuted);
    trails.setActive(false);

    const struct {
        const char* name;
        const char* words;
        float x;
        GameObject* view;
    } tabRows[] = {{"BallsTab", "BALLS", -235, &balls}, {"TrailsTab", "TRAILS", 235, &trails}};
    for (const auto& t : tabRows) {
        GameObject* view = t.view;
        GameObject& tab = node(card, t.name, kTop, {t.x, -170}, {440, 104});
        engine::Image& look = image(tab, Color::white(), 52.0f);
        text(tab, "label", kCentre, {0, 0}, {440, 104}, t.words, 48, kInk);
        button(tab, [&tabs, &tab, view] {
            tabs.ClickTabButton(&tab);
            tabs.ClickTabButtonS(view);
        });
        if (view == &balls) look.color = kGold;
        tabs.buttons.emplace_back(tab);
    }

    GameObject& random = textButton(card, "randomSkin", kBottom, {0, 195}, {560, 110}, "FREE BALL (AD)",
                                    [&tabs] { tabs.ShowRandomSkin(); }, {kAccent, Color::white(), 46.0f});
    random.setActive(false);
    tabs.randomSkin = random;
    textButton(card, "close", kBottom, {0, 50}, {360, 120}, "CLOSE", [&tabs] { tabs.ClosePanel(); },
               {kInk, Color::white(), 52.0f});
    panel.setActive(false);
    return tabs;
}
