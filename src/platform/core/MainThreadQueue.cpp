/*
 * Swaps the posted work out under the lock and runs it unlocked, so an item may itself post
 * without deadlock.
 */
#include "platform/core/MainThreadQueue.h"

namespace engine {

void MainThreadQueue::post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
}

int MainThreadQueue::drain() {
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return 0;
        running_.swap(pending_);
    }
    // Counted before the clear, which keeps the vector's capacity for a later swap.
    const int n = static_cast<int>(running_.size());
    for (auto& work : running_) work();
    running_.clear();
    return n;
}

bool MainThreadQueue::empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

}  // namespace engine
