#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/files/SaveTransfer.h"

namespace engine {
class MainThreadQueue;
}

namespace engine::web {

// The save folder in and out of the page as one file: a download, and the browser's file
// picker. The picker's answer reaches the game through the main-thread queue, like every other
// answer from outside. Restarting copies the folders to IndexedDB first, then reloads the page.
class BrowserFiles final : public services::SaveTransfer {
public:
    explicit BrowserFiles(MainThreadQueue& mainThread) : mainThread_(mainThread) {}
    ~BrowserFiles() override;

    void offer(const std::string& fileName, const std::string& mimeType, std::vector<uint8_t> bytes) override;
    void choose(const std::string& accept, std::size_t maxBytes,
                std::function<void(std::vector<uint8_t> bytes, const std::string& error)> chosen) override;
    void restart() override;

    // The picker's file, or why there is none; for the page's bridge only.
    void picked(std::vector<uint8_t> bytes, std::string error);

private:
    MainThreadQueue& mainThread_;
    std::function<void(std::vector<uint8_t>, const std::string&)> chosen_;
};

// Opens the address in a new tab, without handing it this page; false when the browser
// refused (a blocked pop-up).
bool openUrl(const std::string& url);

}  // namespace engine::web
