#pragma once

// The player's own switches, kept in the settings store: 1 on, 0 off, absent means on. Read here
// by whoever needs them (the audio, the analytics start-up); the settings screen flips them.
namespace playerswitches {

inline constexpr const char* kSoundKey = "sound";
inline constexpr const char* kMusicKey = "music";
inline constexpr const char* kAnalyticsKey = "analytics";

bool soundOn();
bool musicOn();
bool analyticsAllowed();
void set(const char* key, bool on);

}  // namespace playerswitches
