/*
 * Counts every play request, even one whose empty clip stays silent.
 */
#include "platform/core/AudioSource.h"

#include "platform/core/Engine.h"

namespace engine {

void AudioSource::play() {
    ++playCount;
    if (!clip.empty()) engine().playSound(clip, pitch, volume);
}

}  // namespace engine
