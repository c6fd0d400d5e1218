#include "platform/net/ThreadHttpClient.h"

namespace services {

std::unique_ptr<HttpClient> makeHttpClient() { return std::make_unique<ThreadHttpClient>(); }

bool secureHttpAvailable() { return HttpCall::secureTransportAvailable(); }

ThreadHttpClient::ThreadHttpClient() = default;

ThreadHttpClient::~ThreadHttpClient() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    s.jobs.clear();
    lock.unlock();
    s.wake.notify_all();
    if (!worker_.joinable()) return;
    // The cut itself waits while a connect or a handshake is under way (the HTTP library holds
    // the connection's lock through them), so it is made beside the worker, not here.
    std::thread([state = state_] { state->call.cancel(); }).detach();
    lock.lock();
    // Quitting must not wait on a server that never answers.
    const bool ended = s.ended.wait_for(lock, kStopWait, [&] { return s.finished; });
    lock.unlock();
    if (ended)
        worker_.join();
    else
        worker_.detach();
}

void ThreadHttpClient::send(HttpRequest request, std::function<void(HttpResponse)> done) {
    add(Request{std::move(request), std::move(done)});
}

void ThreadHttpClient::after(std::chrono::milliseconds pause, std::function<void()> then) {
    add(Pause{pause, std::move(then)});
}

void ThreadHttpClient::add(std::variant<Request, Pause> job) {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        if (s.stopping) return;
        s.jobs.push_back(std::move(job));
        if (!worker_.joinable()) worker_ = std::thread([state = state_] { run(state); });
    }
    s.wake.notify_all();
}

void ThreadHttpClient::run(const std::shared_ptr<State>& state) {
    State& s = *state;
    std::unique_lock lock(s.mutex);
    const auto finish = [&] {
        s.finished = true;
        s.ended.notify_all();
    };
    while (true) {
        s.wake.wait(lock, [&] { return s.stopping || !s.jobs.empty(); });
        if (s.stopping) return finish();
        std::variant<Request, Pause> job = std::move(s.jobs.front());
        s.jobs.pop_front();
        if (auto* pause = std::get_if<Pause>(&job)) {
            if (s.wake.wait_for(lock, pause->length, [&] { return s.stopping; })) return finish();
            // A pause's own `then` runs with the client still there: it is called under no lock,
            // and the destructor waits for it (within kStopWait) before it lets the worker go.
            lock.unlock();
            if (pause->then) pause->then();
        } else {
            Request& r = std::get<Request>(job);
            lock.unlock();
            const HttpRequest& q = r.request;
            HttpResponse response =
                q.method == "POST" ? s.call.post(q.url, q.body, q.contentType, q.limits) : s.call.get(q.url, q.limits);
            // An answer that a stopping client's cancel cut short goes to nobody.
            lock.lock();
            if (s.stopping) return finish();
            lock.unlock();
            if (r.done) r.done(std::move(response));
        }
        lock.lock();
    }
}

}  // namespace services
