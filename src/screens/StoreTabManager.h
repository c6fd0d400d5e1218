#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

// The store panel: opening and closing it, its tabs (a button and a scroll view each), and the
// random-skin offer, shown when a rewarded ad is ready as the panel opens.
class StoreTabManager : public engine::Component {
public:
    std::vector<engine::ObjectRef> scrollViews;
    std::vector<engine::ObjectRef> buttons;
    engine::ObjectRef randomSkin;
    // The image colour of the chosen tab's button; the others go white.
    engine::Color selectedTab = engine::Color::white();

    bool ticks() const override { return false; }

    void OpenPanel();
    void ClosePanel();
    void ClickTabButton(engine::GameObject* button);
    void ClickTabButtonS(engine::GameObject* scrollView);
    void ShowRandomSkin();
};
