/*
 * Answers the dependency check and the fetch from fields a test sets. State changes at once inside
 * fetch, while callbacks are posted to the main-thread queue and so arrive later.
 */
#include "platform/services/ScriptedRemoteConfig.h"

#include "platform/core/MainThreadQueue.h"

namespace services {

void ScriptedRemoteConfig::checkDependencies(std::function<void(DependencyStatus)> then) {
    // The status is copied now; changing dependencies afterwards does not alter an answer already
    // posted.
    mainThread_.post([then = std::move(then), status = dependencies] {
        if (then) then(status);
    });
}

void ScriptedRemoteConfig::setDefaults(std::vector<ConfigDefault> defaults) {
    values_.setDefaults(defaults);
    defaultsSet = std::move(defaults);
}

void ScriptedRemoteConfig::fetch(std::chrono::seconds cacheExpiry, std::function<void(TaskEnd)> then) {
    ++fetches;
    lastCacheExpiry = cacheExpiry;
    // Throttled and Error leave this value alone, so both end Faulted and differ only in info_.
    TaskEnd end = TaskEnd::Faulted;
    switch (outcome) {
        case FetchOutcome::Success:
            values_.setFetched(served);
            info_ = {FetchStatus::Success, FetchFailureReason::None, {}, now};
            end = TaskEnd::Completed;
            break;
        case FetchOutcome::Throttled:
            info_.lastFetchStatus = FetchStatus::Failure;
            info_.lastFetchFailureReason = FetchFailureReason::Throttled;
            info_.throttledEndTime = throttledUntil;
            break;
        case FetchOutcome::Error:
            info_.lastFetchStatus = FetchStatus::Failure;
            info_.lastFetchFailureReason = FetchFailureReason::Error;
            break;
        case FetchOutcome::Canceled:
            // info_ keeps what the previous fetch left.
            end = TaskEnd::Canceled;
            break;
        case FetchOutcome::Pending:
            info_.lastFetchStatus = FetchStatus::Pending;
            // The task completes although the status is Pending, so TaskEnd alone does not prove
            // that values arrived.
            end = TaskEnd::Completed;
            break;
    }
    mainThread_.post([then = std::move(then), end] {
        if (then) then(end);
    });
}

}  // namespace services
