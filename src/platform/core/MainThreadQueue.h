#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work handed to the main thread: any thread may post; the frame loop runs everything posted
// so far at the start of each frame, in posting order.
class MainThreadQueue {
public:
    void post(std::function<void()> work);
    // Runs what was posted before the call; work posted while draining waits for the next one.
    int drain();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::function<void()>> running_;
};

}  // namespace engine
