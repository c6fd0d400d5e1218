/*
 * Keeps the subscribers for rewarded ad outcomes and delivers each report to them through the main
 * thread's queue. Completed and skipped handlers share one list, told apart by a flag. The list
 * has no lock: a report only takes a weak pointer to it, and the posted work reads it later.
 */
#include "platform/services/Ads.h"

#include <algorithm>

#include "platform/core/MainThreadQueue.h"

namespace services {

Ads::Ads(engine::MainThreadQueue& mainThread)
    : mainThread_(mainThread), subscribers_(std::make_shared<Subscribers>()) {}

Ads::~Ads() = default;

int Ads::subscribeRewardedCompleted(RewardedAdHandler handler) { return subscribe(true, std::move(handler)); }

int Ads::subscribeRewardedSkipped(RewardedAdHandler handler) { return subscribe(false, std::move(handler)); }

// Ids count up from 1 across both kinds and aren't reused, so unsubscribe needs only the id, and
// an old one removes nothing.
int Ads::subscribe(bool completed, RewardedAdHandler handler) {
    const int id = subscribers_->nextId++;
    subscribers_->list.push_back({id, completed, std::move(handler)});
    return id;
}

void Ads::unsubscribe(int id) {
    auto& list = subscribers_->list;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const Subscriber& s) { return s.id == id; }), list.end());
}

void Ads::reportCompleted(std::string network, std::string location) {
    report(true, std::move(network), std::move(location));
}

void Ads::reportSkipped(std::string network, std::string location) {
    report(false, std::move(network), std::move(location));
}

void Ads::report(bool completed, std::string network, std::string location) {
    // The posted work captures this weak pointer instead of the Ads object, which may be destroyed
    // before the queue runs.
    std::weak_ptr<Subscribers> weak = subscribers_;
    mainThread_.post([weak, completed, network = std::move(network), location = std::move(location)] {
        const std::shared_ptr<Subscribers> subs = weak.lock();
        if (!subs) return;
        // A handler may unsubscribe; the ones to call are those subscribed when the event came.
        const std::vector<Subscriber> now = subs->list;
        // Walking the copy means a handler removed by an earlier one still hears this event, and
        // one added now waits for the next.
        for (const Subscriber& s : now)
            if (s.completed == completed && s.handler) s.handler(network, location);
    });
}

}  // namespace services
