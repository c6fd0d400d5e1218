#pragma once

// SIGTERM (a logout, a system shutting down), SIGINT (Ctrl-C) and SIGHUP (the terminal going)
// end the game the way a closed window does: the loop stops at the next frame and what a run
// still owes is paid and saved before the process exits. A second signal ends it at once.
namespace stopsignal {

void install();
// A stop signal has arrived.
bool received();

}  // namespace stopsignal
