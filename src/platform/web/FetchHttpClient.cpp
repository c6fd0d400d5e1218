/*
 * Runs queued requests and pauses strictly one after another, the requests through the page's
 * fetch(). send() and after() append to jobs_, next() starts the front job when none is running,
 * and answered() or paused() clears busy_, runs the job's callback and calls next() again. On the
 * page's side a request ends in finish(), which calls ringhop_fetch_answered unless the request
 * was cancelled. The client's address travels through the page, so the destructor has to cancel
 * what is still pending.
 */
#include "platform/web/FetchHttpClient.h"

#include <cstdint>
#include <cstdlib>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

// The page's side of a request: fetch() with an abort signal and a timer, the body read chunk by
// chunk against the limit. Each request lives in a table by id until it answers or is cancelled;
// a cancelled one never answers.
// clang-format off
EM_JS(int, ringhop_fetch_start,
      (void* client, const char* method, const char* url, const char* body, int bodyLength, const char* contentType,
       int totalMs, int maxBody),
      {
          var bridge = Module.ringhopFetches || (Module.ringhopFetches = {next : 1, live : {}});
          var id = bridge.next++;
          var controller = new AbortController();
          var entry = {controller : controller, canceled : false, timedOut : false, finished : false};
          bridge.live[id] = entry;
          entry.timer = setTimeout(function() {
              // Set before the abort, so that the catch handler can tell a timeout from another
              // failure. Only finish() clears the timer, so the limit covers the body as well as
              // the headers.
              entry.timedOut = true;
              controller.abort();
          }, totalMs);
          function text(s) {
              // An empty string becomes a null pointer too, which ringhop_fetch_answered reads as
              // an empty field.
              if (!s) return 0;
              var n = lengthBytesUTF8(s) + 1;
              var p = _malloc(n);
              stringToUTF8(s, p, n);
              return p;
          }
          function finish(status, error, bytes, retryAfter) {
              // Only the first end counts: after a size-limit abort a rejected promise may arrive
              // here again.
              if (entry.finished) return;
              entry.finished = true;
              clearTimeout(entry.timer);
              delete bridge.live[id];
              // The client may be destroyed by now, so a cancelled request must not call it. The
              // timer and the table entry are cleared before this either way.
              if (entry.canceled) return;
              var length = bytes ? bytes.length : 0;
              var bodyPtr = 0;
              if (length) {
                  // This block, like the two texts, passes to ringhop_fetch_answered, which frees
                  // it.
                  bodyPtr = _malloc(length);
                  HEAPU8.set(bytes, bodyPtr);
              }
              _ringhop_fetch_answered(client, status, text(error), bodyPtr, length, text(retryAfter));
          }
          var tooLarge = "the response was larger than " + maxBody + " bytes";
          var init = {
              method : UTF8ToString(method),
              signal : controller.signal,
              redirect : "manual",
              credentials : "omit",
              cache : "no-store",
              headers : {"Accept" : "application/json"}
          };
          var type = UTF8ToString(contentType);
          if (type) {
              init.headers["Content-Type"] = type;
              // slice() copies the bytes out of the heap, because the request is a local of next()
              // and is gone while fetch() may still be sending. Without a content type no body is
              // sent.
              init.body = HEAPU8.slice(body, body + bodyLength);
          }
          fetch(UTF8ToString(url), init)
              .then(function(response) {
                  if (response.type == "opaqueredirect") return finish(0, "the server redirected; redirects are not followed");
                  var declared = response.headers.get("Content-Length");
                  // Written as a negated <= so that a header that is not a number is refused too,
                  // since NaN fails the comparison. With a limit of 1000, "1000" passes while
                  // "1001" and "abc" stop here. A missing header passes and the bytes are counted
                  // below.
                  if (declared !== null && !(Number(declared) <= maxBody)) {
                      controller.abort();
                      return finish(0, tooLarge);
                  }
                  var retryAfter = response.headers.get("Retry-After") || "";
                  var chunks = [];
                  var total = 0;
                  var reader = response.body.getReader();
                  function more() {
                      return reader.read().then(function(part) {
                          if (part.done) {
                              var all = new Uint8Array(total);
                              var at = 0;
                              chunks.forEach(function(c) {
                                  all.set(c, at);
                                  at += c.length;
                              });
                              return finish(response.status, "", all, retryAfter);
                          }
                          // Counted before the chunk is kept, so the chunks held never add up to
                          // more than maxBody.
                          total += part.value.length;
                          if (total > maxBody) {
                              controller.abort();
                              return finish(0, tooLarge);
                          }
                          chunks.push(part.value);
                          return more();
                      });
                  }
                  return more();
              })
              .catch(function(e) {
                  finish(0, entry.timedOut ? "no whole response within " + totalMs + " ms"
                                           : "the request failed (" + (e && e.message ? e.message : e) + ")");
              });
          return id;
      });
// clang-format on

// clang-format off
EM_JS(void, ringhop_fetch_cancel, (int id), {
    var bridge = Module.ringhopFetches;
    var entry = bridge && bridge.live[id];
    if (!entry) return;
    entry.canceled = true;
    entry.controller.abort();
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void ringhop_fetch_answered(services::FetchHttpClient* client, int status, char* error,
                                                            std::uint8_t* body, int length, char* retryAfter) {
    services::HttpResponse r;
    if (error) r.error = error;
    // A failed request keeps the default status; the error text decides which of the two the
    // caller gets.
    if (r.error.empty()) r.status = status;
    if (body) r.body.assign(reinterpret_cast<const char*>(body), static_cast<std::size_t>(length));
    if (retryAfter) r.retryAfter = retryAfter;
    // Everything has been copied into r by now, and free() accepts the null pointers that stand
    // for empty fields.
    std::free(error);
    std::free(body);
    std::free(retryAfter);
    client->answered(std::move(r));
}

namespace services {

std::unique_ptr<HttpClient> makeHttpClient() { return std::make_unique<FetchHttpClient>(); }

bool secureHttpAvailable() { return true; }

namespace {

void pauseOver(void* client) { static_cast<FetchHttpClient*>(client)->paused(); }

}  // namespace

FetchHttpClient::~FetchHttpClient() {
    // Page ids start at 1, so 0 can mean that no request is in flight.
    if (inFlight_) ringhop_fetch_cancel(inFlight_);
    if (timer_) emscripten_clear_timeout(timer_);
}

void FetchHttpClient::send(HttpRequest request, std::function<void(HttpResponse)> done) {
    jobs_.push_back(Request{std::move(request), std::move(done)});
    next();
}

void FetchHttpClient::after(std::chrono::milliseconds pause, std::function<void()> then) {
    jobs_.push_back(Pause{pause, std::move(then)});
    next();
}

void FetchHttpClient::next() {
    // The one gate that keeps jobs in order: a job added while another runs stays queued until
    // that one's end calls next() again.
    if (busy_ || jobs_.empty()) return;
    std::variant<Request, Pause> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    if (auto* pause = std::get_if<Pause>(&job)) {
        resuming_ = std::move(pause->then);
        timer_ = emscripten_set_timeout(&pauseOver, static_cast<double>(pause->length.count()), this);
        return;
    }
    Request& r = std::get<Request>(job);
    // The callback stays here in the client, while the texts below need to live only during the
    // call, as the page copies them before it returns.
    waiting_ = std::move(r.done);
    const HttpRequest& q = r.request;
    const std::string url = q.url.text();
    inFlight_ = ringhop_fetch_start(this, q.method.c_str(), url.c_str(), q.body.data(), static_cast<int>(q.body.size()),
                                    q.contentType.c_str(), static_cast<int>(q.limits.total.count()),
                                    static_cast<int>(q.limits.maxBody));
}

void FetchHttpClient::answered(HttpResponse response) {
    inFlight_ = 0;
    busy_ = false;
    // The callback is moved out and busy_ cleared before it runs, so it may call send() itself.
    // That starts the front job at once, and the next() below then finds the client busy and
    // returns.
    std::function<void(HttpResponse)> done = std::move(waiting_);
    if (done) done(std::move(response));
    next();
}

void FetchHttpClient::paused() {
    timer_ = 0;
    busy_ = false;
    std::function<void()> then = std::move(resuming_);
    if (then) then();
    next();
}

}  // namespace services
