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
    GameObject& panel = *card.parent();
    text(card, "title", kTop, {0, -50}, {800, 110}, "SETTINGS", 76, kInk);

    const ButtonLook look{Color::rgb255(238, 235, 248), kInk, 54.0f, 40.0f};
    const glm::vec2 size{680, 140};
    // Each switch says what it is and how it stands; a script taps it by the name too.
    settings.soundText = textButton(card, "sound", kTop, {0, -210}, size, "", [&settings] { settings.ToggleSound(); }, look, "sound")
                             .find("label")
                             ->getComponent<engine::TextLabel>();
    settings.musicText = textButton(card, "music", kTop, {0, -380}, size, "", [&settings] { settings.ToggleMusic(); }, look, "music")
                             .find("label")
                             ->getComponent<engine::TextLabel>();
    settings.analyticsText =
        textButton(card, "analytics", kTop, {0, -550}, size, "", [&settings] { settings.ToggleAnalytics(); }, look, "analytics")
            .find("label")
            ->getComponent<engine::TextLabel>();
    settings.analyticsNote = text(card, "analyticsNote", kTop, {0, -705}, {680, 110}, SettingsManager::kAnalyticsNote, 36, kMuted, false);
    textButton(card, "analyticsId", kTop, {0, -860}, {680, 130}, "NEW ANONYMOUS ID", [&settings] { settings.ResetAnalyticsId(); },
               look, "analyticsId");
    if (transfer) {
        textButton(card, "export", kTop, {0, -1030}, {680, 130}, "EXPORT SAVES", [&settings] { settings.ExportSaves(); }, look, "export");
        textButton(card, "import", kTop, {0, -1190}, {680, 130}, "IMPORT SAVES", [&settings] { settings.ImportSaves(); }, look, "import");
        settings.transferText = text(card, "transferNote", kTop, {0, -1340}, {780, 90}, "", 32, kMuted, false);
    }
    textButton(card, "close", kBottom, {0, 50}, {360, 130}, "CLOSE", [&panel] { panel.setActive(false); },
               {kInk, Color::white(), 52.0f});
    panel.setActive(false);
    settings.UpdateGUI();
    return panel;
}
