/*
 * Runs HTTP requests and timed pauses one at a time on a single worker thread, in the order they
 * were added. send and after wrap their arguments as jobs for add, which queues them for run to
 * take from the front. The mutex guards the queue and the stopping flag; run lets go of it around
 * each blocking call and each callback, so a callback may add further jobs.
 */
#include "platform/services/ThreadHttpClient.h"

namespace services {

std::unique_ptr<HttpClient> makeHttpClient() { return std::make_unique<ThreadHttpClient>(); }

bool secureHttpAvailable() { return HttpCall::secureTransportAvailable(); }

ThreadHttpClient::ThreadHttpClient() = default;

ThreadHttpClient::~ThreadHttpClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    // The flag is set before this, so a worker coming back from a call cut short finds stopping_
    // true and leaves.
    call_.cancel();
    if (worker_.joinable()) worker_.join();
}

void ThreadHttpClient::send(HttpRequest request, std::function<void(HttpResponse)> done) {
    add(Request{std::move(request), std::move(done)});
}

void ThreadHttpClient::after(std::chrono::milliseconds pause, std::function<void()> then) {
    add(Pause{pause, std::move(then)});
}

void ThreadHttpClient::add(std::variant<Request, Pause> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
        // Checked under the lock, so two first callers can't both start a worker.
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

void ThreadHttpClient::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        std::variant<Request, Pause> job = std::move(jobs_.front());
        jobs_.pop_front();
        if (auto* pause = std::get_if<Pause>(&job)) {
            // Only stopping ends the pause early: a wake-up from add finds the predicate false and
            // the wait goes on for the time left. The mutex is free meanwhile, so jobs can still
            // be added.
            if (wake_.wait_for(lock, pause->length, [this] { return stopping_; })) return;
            lock.unlock();
            if (pause->then) pause->then();
        } else {
            Request& r = std::get<Request>(job);
            lock.unlock();
            const HttpRequest& q = r.request;
            HttpResponse response = q.method == "POST" ? call_.post(q.url, q.body, q.contentType, q.limits)
                                                       : call_.get(q.url, q.limits);
            // An answer that a stopping client's cancel cut short goes to nobody.
            lock.lock();
            if (stopping_) return;
            lock.unlock();
            if (r.done) r.done(std::move(response));
        }
        lock.lock();
    }
}

}  // namespace services
