#include "app/StopSignal.h"

#include <csignal>
#include <initializer_list>

namespace stopsignal {

namespace {

volatile std::sig_atomic_t stop = 0;

extern "C" void onStop(int) { stop = 1; }

}  // namespace

void install() {
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    // The handler goes after the first signal: a second one is not asked twice.
    action.sa_flags = SA_RESETHAND;
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

bool received() { return stop != 0; }

}  // namespace stopsignal
