/*
 * Checks that a failed RINGHOP_ASSERT hands its condition text to the installed handler, and that
 * the program dies when there is no handler or the handler returns. The tests share checkedAt as
 * the trigger, and only a handler that throws gets past a failure.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/core/Assert.h"

namespace {

struct Fired : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throwing leaves checkedAt before the table is read with the bad index.
void throwIt(const char* condition, const char*, int) { throw Fired(condition); }

int checkedAt(const int* table, int size, int i) {
    RINGHOP_ASSERT(i >= 0 && i < size);
    return table[i];
}

}  // namespace

TEST(Assert, AHandlerSeesTheConditionAndAHoldingOneCostsNothing) {
    const engine::AssertHandler before = engine::setAssertHandler(throwIt);
    const int table[3] = {4, 5, 6};
    // Both ends of the table hold, one past either end fires.
    EXPECT_EQ(checkedAt(table, 3, 0), 4);
    EXPECT_EQ(checkedAt(table, 3, 2), 6);
    for (int outside : {-1, 3}) {
        try {
            checkedAt(table, 3, outside);
            ADD_FAILURE() << "no assertion at " << outside;
        } catch (const Fired& f) {
            EXPECT_EQ(std::string(f.what()), "i >= 0 && i < size");
        }
    }
    engine::setAssertHandler(before);
}

TEST(AssertDeathTest, WithoutAHandlerItLogsAndStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int table[1] = {1};
    EXPECT_DEATH(checkedAt(table, 1, 1), "assertion failed: i >= 0 && i < size");
}

// A handler that returns has not handled the bug: the program still stops.
TEST(AssertDeathTest, AHandlerThatReturnsDoesNotLetTheProgramOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts a new process that runs this test from its beginning, so the
    // handler is installed there too.
    engine::setAssertHandler([](const char*, const char*, int) {});
    const int table[1] = {1};
    EXPECT_DEATH(checkedAt(table, 1, 5), "assertion failed");
    engine::setAssertHandler(nullptr);
}
