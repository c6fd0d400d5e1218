/*
 * Builds the store panel and the template for its cells, then wires both to the components that
 * run them. buildStoreScreens lays out the card, wallet, tabs and buttons, and calls buildGrid
 * once for balls and once for trails. Each grid's StoreGridManager gets a pointer to kStoreCell,
 * whose build function, buildStoreCell, turns an empty object into one cell. The builders only
 * create objects, fill in the components' references and set the tap callbacks. One
 * StoreTabManager, sitting on the panel, is shared by the grids, the tabs and the bottom buttons.
 * Where the landscape layout differs, `wide` adds a second placement.
 */
#include "scene/StoreScreens.h"

#include <string>

#include "actors/CoinLabel.h"
#include "platform/core/Engine.h"
#include "scene/UiBuilding.h"
#include "screens/MenuLooks.h"
#include "screens/StoreGridManager.h"
#include "screens/StoreItem.h"
#include "screens/StoreTabManager.h"

using engine::Color;
using engine::GameObject;
using namespace uibuild;

namespace {

constexpr glm::vec2 kCellSize{430, 190};
constexpr glm::vec2 kViewSize{950, 990};
// Sideways the card puts its title, wallet, tabs and buttons in a column left of the grid.
constexpr glm::vec2 kWideCardSize{1640, 860};
// With the 40 margin buildGrid gives it, this height fills the 860 card evenly: 860 - 780 leaves
// 40 above and 40 below. Across, 1640 - 40 - 950 leaves 650 for the left column.
constexpr glm::vec2 kWideViewSize{950, 780};
// A cell's row of controls: each at least a fingertip square, a finger's gap apart.
constexpr float kControlSide = 128.0f;
constexpr float kControlGap = 22.0f;
// 2 * 128 + 22 = 278. Starting at x 148 the row ends at 426, inside the 430 wide cell; starting 56
// down it ends at 184, inside the height of 190. A larger side or gap needs a larger cell.
constexpr float kControlRow = 2.0f * kControlSide + kControlGap;
constexpr float kControlX = 148.0f;
constexpr float kControlY = -56.0f;
const char* const kCellBackground = "StoreBackgrounds/cell";
const char* const kOwnedBackground = "StoreBackgrounds/owned";
const char* const kActiveBackground = "StoreBackgrounds/active";

// Cells hang from the top-left corner of the grid's content.
void buildStoreCell(GameObject& root) {
    auto& r = root.addComponent<engine::RectTransform>();
    r.anchor = r.pivot = kTopLeft;
    r.size = kCellSize;
    // The tap callbacks below hold this component by reference, so it has to live as long as the
    // buttons; both belong to the same cell.
    auto& item = root.addComponent<StoreItem>();
    item.ownedBackground = kOwnedBackground;
    item.activeBackground = kActiveBackground;

    GameObject& background = node(root, "background", kCentre, {0, 0}, kCellSize);
    image(background, Color::white(), 30.0f, kCellBackground);
    item.background = background;
    item.image = &image(node(root, "image", kLeft, {14, 0}, {124, 124}), Color::white());
    item.nameText = &text(root, "name", kTopLeft, {150, -6}, {274, 52}, "", 40, kInk, true, engine::TextAlign::Left);

    // Under the name, one row of controls a finger can hit: the coin button (a coin over the
    // price) and the ad button side by side, or the activate button across both.
    const glm::vec2 square{kControlSide, kControlSide};
    const glm::vec2 wide{kControlRow, kControlSide};
    GameObject& buy = node(root, "buyButtons", kTopLeft, {kControlX, kControlY}, square);
    image(buy, kGold, 30.0f);
    button(buy, [&item] { item.BuyWithCoin(); });
    image(node(buy, "coin", kTop, {0, -12}, {48, 48}), Color::white(), 0.0f, "ui/coin");
    item.coinAmount_buyButtons = &text(buy, "price", kBottom, {0, 8}, {120, 56}, "", 38, kInk);
    // The controls of the row begin hidden because they share one spot: the coin and ad buttons,
    // the lock, the activate button and the in-use mark would otherwise cover each other.
    // StoreItem gets a reference to each of them.
    buy.setActive(false);
    item.buyButtons = buy;

    // Over the name, for a moment after a price the wallet can't pay.
    GameObject& shortNotice = node(root, "notEnoughCoins", kTopLeft, {144, -4}, {282, 52});
    image(shortNotice, Color::rgb255(255, 232, 226), 26.0f);
    text(shortNotice, "words", kCentre, {0, 0}, {282, 52}, "Not enough coins", 32, Color::rgb255(176, 50, 30));
    shortNotice.setActive(false);
    auto& shortOfCoins = root.addComponent<ShortOfCoins>();
    shortOfCoins.shaken = buy.getComponent<engine::RectTransform>();
    shortOfCoins.notice = shortNotice;
    // Holds a Ref and not a plain reference, so a call made after the component is gone finds null
    // and does nothing.
    item.shortOfCoins = [shaker = engine::Ref<ShortOfCoins>(shortOfCoins)] {
        if (ShortOfCoins* s = shaker.get()) s->Show();
    };

    // One control and one gap to the right of the coin button: 148 + 128 + 22 = 298, ending at 426
    // like the wide controls.
    GameObject& ad = textButton(root, "buyWithAd", kTopLeft, {kControlX + kControlSide + kControlGap, kControlY},
                                square, "AD", [&item] { item.BuyWithAd(); }, {kAccent, Color::white(), 40.0f, 30.0f});
    ad.setActive(false);
    item.buyWithAd = ad;

    GameObject& lock = node(root, "unlockWarning", kTopLeft, {kControlX, kControlY}, wide);
    image(node(lock, "lock", kLeft, {6, 0}, {64, 64}), kMuted, 0.0f, "ui/lock");
    // Hung from the right, the words take 88 to 278 of the row, clear of the lock picture that
    // ends at 70.
    text(lock, "level", kRight, {0, 0}, {190, 110}, "", 36, kMuted, true, engine::TextAlign::Left);
    lock.setActive(false);
    item.unlockWarning = lock;

    GameObject& use = textButton(root, "activateButton", kTopLeft, {kControlX, kControlY}, wide, "USE",
                                 [&item] { item.ActivateItem(); }, {kGreen, Color::white(), 46.0f, 30.0f});
    use.setActive(false);
    item.activateButton = use;

    // Drawn over the activate button, which an active item keeps but can't press.
    GameObject& active = node(root, "activeIcon", kTopLeft, {kControlX, kControlY}, wide);
    image(active, Color::rgb255(214, 242, 220), 30.0f);
    text(active, "words", kCentre, {0, 0}, wide, "IN USE", 44, kGreen);
    active.setActive(false);
    item.activeIcon = active;
}

// The grids keep this template's address, so it must outlive them; at file scope it does.
const engine::Template kStoreCell{"storeItem", buildStoreCell};

// Makes the page for one item type: a scroll view, its content and the StoreGridManager that is
// given the cell template. Each call appends to tabs.scrollViews, so the order of calls is the
// order of that list; balls come first, then trails, the same as in tabs.buttons.
GameObject& buildGrid(GameObject& card, const char* name, ItemType type, StoreTabManager& tabs) {
    GameObject& view = node(card, name, kTop, {0, -312}, kViewSize);
    wide(view, kTopRight, {-40, -40}, kWideViewSize);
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
    // The cells ask for these pictures by name, so the keys must be the same constants
    // buildStoreCell uses.
    res.addSprite(kCellBackground, {kCellBackground, "", Color::rgb255(232, 228, 244)});
    res.addSprite(kOwnedBackground, {kOwnedBackground, "", Color::white()});
    res.addSprite(kActiveBackground, {kActiveBackground, "", Color::rgb255(226, 247, 230)});

    GameObject& card = panelCard(canvas, "store", {1010, 1700});
    wide(card, kCentre, {0, 0}, kWideCardSize);
    // panelCard returns the card, but the panel above it also holds the dimmed backdrop. Hiding
    // the panel takes both away, and the back key looks at this object to tell whether the store
    // is open.
    GameObject& panel = *card.parent();
    auto& tabs = panel.addComponent<StoreTabManager>();
    tabs.selectedTab = kGold;
    text(card, "title", kTopLeft, {50, -40}, {500, 110}, "STORE", 80, kInk, true, engine::TextAlign::Left);

    GameObject& wallet = node(card, "wallet", kTopRight, {-45, -50}, {280, 90});
    wide(wallet, kTopLeft, {340, -50}, {280, 90});
    image(wallet, Color::rgb255(238, 235, 248), 45.0f);
    image(node(wallet, "coin", kLeft, {14, 0}, {62, 62}), Color::white(), 0.0f, "ui/coin");
    wallet.addComponent<CoinLabel>().coinText =
        &text(wallet, "amount", kRight, {-26, 0}, {180, 80}, "", 52, kInk, true, engine::TextAlign::Right);

    GameObject& balls = buildGrid(card, "BallsView", ItemType::BallSkin, tabs);
    // Rewarded ads that buy an item hand it to this grid.
    balls.tag = "StoreGridManager";
    GameObject& trails = buildGrid(card, "TrailsView", ItemType::TrailSkin, tabs);
    // A child of the view and not of its content, so it stays centred in the frame whatever the
    // content's size.
    text(trails, "none", kCentre, {0, 0}, {800, 100}, "No trails to buy", 48, kMuted);
    trails.setActive(false);

    const struct {
        const char* name;
        const char* words;
        float x;
        GameObject* view;
    } tabRows[] = {{"BallsTab", "BALLS", -235, &balls}, {"TrailsTab", "TRAILS", 235, &trails}};
    for (const auto& t : tabRows) {
        // Copied out of the row because tabRows is gone by the time a tap runs the callback. The
        // tab and the manager can be held by reference, being scene objects.
        GameObject* view = t.view;
        GameObject& tab = node(card, t.name, kTop, {t.x, -160}, {440, 130});
        // The sign of the upright x picks the column: the tab at -235 goes to 50 and ends at 320,
        // the one at 235 goes to 345 and ends at 615, within the 650 left of the grid.
        wide(tab, kTopLeft, {t.x < 0 ? 50.0f : 345.0f, -200}, {270, 130});
        engine::Image& look = image(tab, Color::white(), 65.0f);
        wide(text(tab, "label", kCentre, {0, 0}, {440, 130}, t.words, 48, kInk).gameObject(), kCentre, {0, 0},
             {270, 130});
        button(tab, [&tabs, &tab, view] {
            tabs.ClickTabButton(&tab);
            tabs.ClickTabButtonS(view);
        });
        // Balls is the view left visible, so its tab starts in the selected colour; this has to
        // match tabs.selectedTab above.
        if (view == &balls) look.color = kGold;
        tabs.buttons.emplace_back(tab);
    }

    // Upright it spans 205 to 335 from the card's foot, between CLOSE, which ends at 180, and the
    // grid, which ends at 398.
    GameObject& random = textButton(card, "randomSkin", kBottom, {0, 205}, {560, 130}, "FREE BALL (AD)",
                                    [&tabs] { tabs.ShowRandomSkin(); }, {kAccent, Color::white(), 46.0f});
    wide(random, kBottomLeft, {50, 205}, {560, 130});
    random.setActive(false);
    tabs.randomSkin = random;
    wide(textButton(card, "close", kBottom, {0, 50}, {360, 130}, "CLOSE", [&tabs] { tabs.ClosePanel(); },
                    {kInk, Color::white(), 52.0f}),
         kBottomLeft, {50, 50}, {360, 130});
    panel.setActive(false);
    return tabs;
}
