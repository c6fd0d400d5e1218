#pragma once

namespace engine {
class GameObject;
}
class StoreTabManager;

// The store panel on the menu's canvas: its tabs, one scroll view of store cells per item
// type, the coin balance and the random-skin offer. Hidden until opened.
StoreTabManager& buildStoreScreens(engine::GameObject& canvas);
