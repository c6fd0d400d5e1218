#pragma once

// What must be reached before an item can be bought.
enum class LockType : int { Level = 0 };

// With LockType::Level, count is the level number from which the item can be bought.
struct StoreLock {
    LockType lockType = LockType::Level;
    int count = 0;

    StoreLock() = default;
    StoreLock(LockType _lockType, int _count) : lockType(_lockType), count(_count) {}
};
