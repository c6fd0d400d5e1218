/*
 * Checks for the tag before instantiating the template, and logs an error when no template is set.
 */
#include "ads/AdManagerHandler.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

void AdManagerHandler::onCreate() {
    if (engine().findWithTag("AdManager")) return;
    if (!adManager) {
        engine::Log::error("the ad manager handler has no ad manager template");
        return;
    }
    engine().dontDestroyOnLoad(engine().instantiate(*adManager));
}
