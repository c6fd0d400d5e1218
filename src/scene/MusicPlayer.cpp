/*
 * Hands the engine the music clip at start, without checking the player's setting.
 */
#include "scene/MusicPlayer.h"

#include "platform/core/Engine.h"

void MusicPlayer::onStart() { engine().setMusic(kClip); }
