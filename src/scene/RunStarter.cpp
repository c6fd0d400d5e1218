/*
 * Clears the static pause flag at start, whatever value it held before.
 */
#include "scene/RunStarter.h"

#include "data/LocalDBManager.h"

void RunStarter::onStart() { LocalDBManager::paused = false; }
