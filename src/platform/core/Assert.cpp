#include "platform/core/Assert.h"

#include <cstdlib>
#include <string>

#include "platform/core/Log.h"

namespace engine {

namespace {

AssertHandler handler_ = nullptr;

}  // namespace

AssertHandler setAssertHandler(AssertHandler handler) {
    AssertHandler previous = handler_;
    handler_ = handler;
    return previous;
}

void assertFailed(const char* condition, const char* file, int line) {
    if (handler_) handler_(condition, file, line);
    // A handler that returns has not dealt with the bug either.
    Log::error(std::string("assertion failed: ") + condition + " (" + file + ":" + std::to_string(line) + ")");
    std::abort();
}

}  // namespace engine
