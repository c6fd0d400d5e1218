#include "scene/MusicPlayer.h"

#include "platform/core/Engine.h"
#include "platform/services/Locator.h"
#include "platform/services/SettingsStore.h"

void MusicPlayer::update(float) {
    const bool on = services::Locator::settings().getInt(kSetting, 1) != 0;
    engine().setMusic(on ? kClip : "");
}
