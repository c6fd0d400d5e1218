#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace services {

// Carrying the save folder out of the game as one file and back in, where the platform has a
// way to hand the player a file and to take one (a browser, whose saves live out of the
// player's reach). Where it has none, nothing is provided and the game offers no such thing.
class SaveTransfer {
public:
    virtual ~SaveTransfer() = default;

    // Hands the bytes to the player as a file named `fileName` (a browser's download).
    virtual void offer(const std::string& fileName, const std::string& mimeType, std::vector<uint8_t> bytes) = 0;

    // Asks the player for a file (a browser's file picker). `chosen` runs on the main thread with
    // its bytes, or with an error when it could not be read or is larger than maxBytes; it does
    // not run when the player chooses none.
    virtual void choose(const std::string& accept, std::size_t maxBytes,
                        std::function<void(std::vector<uint8_t> bytes, const std::string& error)> chosen) = 0;

    // Once imported saves are written: makes them durable and starts the game afresh on them.
    virtual void restart() = 0;
};

}  // namespace services
