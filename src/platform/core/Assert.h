#pragma once

// A broken invariant is a bug, not a condition to handle: RINGHOP_ASSERT states what must hold
// (a scene wired as its builder promises, an index inside its table). When it does not, the
// condition, file and line go to the log and the program stops, in every build: a game that
// silently does nothing on a badly built scene hides the fault from the tests. What a player, a
// file or the network can cause is never asserted; it is a result the caller looks at.
//
// Tests replace the handler (with one that throws) to see an assertion fire.
namespace engine {

using AssertHandler = void (*)(const char* condition, const char* file, int line);

// Returns the handler it replaces; null puts back the default (log, then abort).
AssertHandler setAssertHandler(AssertHandler handler);

[[noreturn]] void assertFailed(const char* condition, const char* file, int line);

}  // namespace engine

#define RINGHOP_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::engine::assertFailed(#condition, __FILE__, __LINE__))
