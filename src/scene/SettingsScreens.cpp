#include "scene/SettingsScreens.h"

#include "scene/UiBuilding.h"
#include "screens/SettingsManager.h"

using engine::Color;
using engine::GameObject;
using namespace uibuild;

engine::GameObject& buildSettingsScreens(GameObject& canvas, SettingsManager& settings) {
    // Where the saves can go out and come in as a file, two more buttons and a line saying how it went.
    const bool transfer = SettingsManager::SavesTransferable();
    GameObject& card = panelCard(canvas, "settings", {900, transfer ? 1620.0f : 1240.0f});
    // Sideways, the three switches and the note stand in the left column, the rest in the right.
    wide(card, kCentre, {0, 0}, {1560, 860});
    GameObject& panel = *card.parent();
    text(card, "title", kTop, {0, -50}, {800, 110}, "SETTINGS", 76, kInk);

    const ButtonLook look{Color::rgb255(238, 235, 248), kInk, 54.0f, 40.0f};
    const glm::vec2 size{680, 140};
    // Each switch says what it is and how it stands; a script taps it by the name too.
    const auto at = [](GameObject& o, float x, float y) -> GameObject& {
        wideAt(o, {x, y});
        return o;
    };
    settings.soundText =
        at(textButton(
               card, "sound", kTop, {0, -210}, size, "", [&settings] { settings.ToggleSound(); }, look, "sound"),
           -390, -170)
            .find("label")
            ->getComponent<engine::TextLabel>();
    settings.musicText =
        at(textButton(
               card, "music", kTop, {0, -380}, size, "", [&settings] { settings.ToggleMusic(); }, look, "music"),
           -390, -335)
            .find("label")
            ->getComponent<engine::TextLabel>();
    settings.analyticsText = at(textButton(
                                    card, "analytics", kTop, {0, -550}, size, "",
                                    [&settings] { settings.ToggleAnalytics(); }, look, "analytics"),
                                -390, -500)
                                 .find("label")
                                 ->getComponent<engine::TextLabel>();
    settings.analyticsNote =
        text(card, "analyticsNote", kTop, {0, -705}, {680, 110}, SettingsManager::kAnalyticsNote, 36, kMuted, false);
    // The notes stand at the feet of the columns, clear of CLOSE between them.
    wide(settings.analyticsNote->gameObject(), kTop, {-450, -640}, {560, 110});
    at(textButton(
           card, "analyticsId", kTop, {0, -860}, {680, 130}, "NEW ANONYMOUS ID",
           [&settings] { settings.ResetAnalyticsId(); }, look, "analyticsId"),
       390, -170);
    if (transfer) {
        at(textButton(
               card, "export", kTop, {0, -1030}, {680, 130}, "EXPORT SAVES", [&settings] { settings.ExportSaves(); },
               look, "export"),
           390, -335);
        at(textButton(
               card, "import", kTop, {0, -1190}, {680, 130}, "IMPORT SAVES", [&settings] { settings.ImportSaves(); },
               look, "import"),
           390, -500);
        settings.transferText = text(card, "transferNote", kTop, {0, -1340}, {780, 90}, "", 32, kMuted, false);
        wide(settings.transferText->gameObject(), kTop, {450, -650}, {560, 90});
    }
    at(textButton(card, "close", kBottom, {0, 50}, {360, 130}, "CLOSE", [&panel] { panel.setActive(false); },
                  {kInk, Color::white(), 52.0f}),
       0, 40);
    panel.setActive(false);
    settings.UpdateGUI();
    return panel;
}
