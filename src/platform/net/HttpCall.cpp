/*
 * Runs blocking requests through a transport made by a library that is loaded on first need. get
 * and post both go through perform, which checks for a cancel and makes the transport under the
 * mutex, then runs the request with the mutex released. The library is shared by the whole
 * process, while each HttpCall has a transport of its own. A cancel is permanent for its HttpCall.
 */
#include "platform/net/HttpCall.h"

#include <mutex>

#include "platform/core/PrivateLibrary.h"
#include "platform/net/HttpTransport.h"

namespace services {

namespace {

// The HTTP library, loaded once on first need; nothing, and why, when it can't be.
const HttpLibrary* httpLibrary(std::string& error) {
    static std::once_flag once;
    static const HttpLibrary* library = nullptr;
    static std::string why;
    // A failed load is remembered too: later calls get null and the same reason, without another
    // try.
    std::call_once(once, [] {
        library =
            engine::privateLibraryEntry<HttpLibrary>(kHttpLibraryFile, kHttpLibrarySymbol, kHttpLibraryVersion, why);
    });
    error = why;
    return library;
}

}  // namespace

struct HttpCall::State {
    std::mutex mutex;
    bool canceled = false;
    std::unique_ptr<HttpTransport> transport;  // made with the first request
};

HttpCall::HttpCall() : state_(std::make_shared<State>()) {}
HttpCall::~HttpCall() { cancel(); }

void HttpCall::cancel() {
    // With the flag and the transport under one mutex, a cancel either finds the transport or is
    // seen by perform before it makes one.
    std::lock_guard lock(state_->mutex);
    state_->canceled = true;
    if (state_->transport) state_->transport->cancel();
}

bool HttpCall::secureTransportAvailable() {
    std::string error;
    // Asking this loads the library if nothing has yet.
    const HttpLibrary* library = httpLibrary(error);
    return library && library->secureTransportAvailable();
}

// The empty content type means that no body is sent.
HttpResponse HttpCall::get(const HttpUrl& url, const HttpLimits& limits) { return perform(url, "GET", "", "", limits); }

HttpResponse HttpCall::post(const HttpUrl& url, const std::string& body, const std::string& contentType,
                            const HttpLimits& limits) {
    return perform(url, "POST", body, contentType, limits);
}

HttpResponse HttpCall::perform(const HttpUrl& url, const std::string& method, const std::string& body,
                               const std::string& contentType, const HttpLimits& limits) {
    HttpTransport* transport = nullptr;
    {
        // Held for the setup alone; held during the request, it would make cancel wait for the
        // request to end.
        std::lock_guard lock(state_->mutex);
        HttpResponse out;
        if (state_->canceled) {
            out.error = "the request was stopped";
            return out;
        }
        if (!state_->transport) {
            const HttpLibrary* library = httpLibrary(out.error);
            if (!library) return out;
            // The library hands over a plain pointer, which the state owns from here and reuses
            // for later requests.
            state_->transport.reset(library->makeTransport());
        }
        transport = state_->transport.get();
    }
    // A cancel from here on reaches the transport, which ends the request it is making.
    return transport->perform(url, method, body, contentType, limits);
}

}  // namespace services
