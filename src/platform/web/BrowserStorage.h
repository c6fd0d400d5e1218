#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine::web {

// The page's folders that outlast it: each is kept in the browser's IndexedDB (Emscripten's
// IDBFS) and read back into memory when the page opens. Files written under them are copied
// to IndexedDB soon after: the folders are looked over four times a second, a change found is
// copied in the background (the frame never waits for it), and one sync runs at a time, so a
// burst of saves costs one copy. When the page goes to the background or closes, what changed is
// copied at once.
class BrowserStorage {
public:
    // Makes and mounts each folder, then reads what IndexedDB holds into them; `ready` runs once
    // that has finished, with an empty error, or with the reason when the browser's storage
    // could not be read (the folders then hold nothing and last only as long as the page).
    static void open(const std::vector<std::string>& folders, std::function<void(const std::string& error)> ready);

    // Copies what changed now, then runs `then` (the import of saves reloads the page after it).
    static void persistNow(std::function<void()> then = nullptr);
};

}  // namespace engine::web
