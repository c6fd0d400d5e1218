/*
 * Keeps chosen folders alive across page loads by mounting them on IDBFS and calling FS.syncfs,
 * first to read them in and later to write changes out. The JavaScript half holds its state in
 * Module.ringhopStorage, the C++ half holds the callbacks in function-local statics, and the two
 * exported functions carry the answers back. open() has to come before persistNow(), which uses
 * the object that open() creates.
 */
#include "platform/web/BrowserStorage.h"

#include <cstdlib>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "platform/core/Log.h"

namespace {

std::function<void(const std::string&)>& readyCallback() {
    static std::function<void(const std::string&)> ready;
    return ready;
}

std::vector<std::function<void()>>& persistedCallbacks() {
    static std::vector<std::function<void()>> waiting;
    return waiting;
}

}  // namespace

// The folders' files, named with their change times and sizes: what a sync would copy. A few
// dozen small files, so walking them takes microseconds.
// clang-format off
EM_JS(void, ringhop_storage_open, (const char* joined), {
    var folders = UTF8ToString(joined).split("\n");
    var s = Module.ringhopStorage = {folders : folders, synced : "", syncing : false, waiting : []};
    s.signature = function() {
        var parts = [];
        function walk(path) {
            var names;
            try {
                names = FS.readdir(path);
            } catch (e) {
                // A folder that cannot be read adds nothing, and the walk goes on with the rest.
                return;
            }
            // Sorted so that the same files give the same text in whatever order readdir lists
            // them; comparing two signatures depends on it.
            names.sort().forEach(function(name) {
                if (name == "." || name == "..") return;
                var full = path + "/" + name;
                var st = FS.stat(full);
                if (FS.isDir(st.mode))
                    walk(full);
                else
                    parts.push(full + ":" + st.mtime.getTime() + ":" + st.size);
            });
        }
        s.folders.forEach(walk);
        return parts.join("\n");
    };
    function finish() {
        // The list is swapped out first, so a callback that calls sync() again joins a new list
        // and not the one being walked.
        var finished = s.waiting;
        s.waiting = [];
        finished.forEach(function(f) { f(); });
    }
    function run() {
        // Taken before the copy starts and stored in synced only if it succeeds, so a file written
        // during the copy still shows as a change at the next look.
        var now = s.signature();
        if (now == s.synced) return finish();
        s.syncing = true;
        FS.syncfs(false, function(error) {
            s.syncing = false;
            if (error) {
                var why = String(error && error.message ? error.message : error);
                // Said once: a full or blocked storage would say it four times a second.
                if (why != s.lastError) console.error("storage: the saves could not be copied to the browser's storage: " + why);
                s.lastError = why;
            } else {
                s.synced = now;
                s.lastError = "";
                // The repeat runs before the waiting callbacks, so a caller that asked during a
                // sync is answered after its own changes have been copied.
                if (s.again) {
                    s.again = false;
                    return run();
                }
            }
            // After an error synced keeps its old value, so the next timer tick tries again. The
            // waiting callbacks run all the same.
            s.again = false;
            finish();
        });
    }
    // Files that change while a sync runs are copied by the one after it.
    s.sync = function(done) {
        if (done) s.waiting.push(done);
        if (s.syncing) {
            s.again = true;
            return;
        }
        run();
    };
    folders.forEach(function(folder) {
        try {
            FS.mkdirTree(folder);
        } catch (e) {
        }
        FS.mount(IDBFS, {}, folder);
    });
    FS.syncfs(true, function(error) {
        // What was just read in is the baseline; without it the first tick would copy the files
        // straight back.
        s.synced = s.signature();
        setInterval(function() { s.sync(); }, 250);
        document.addEventListener("visibilitychange", function() {
            if (document.visibilityState == "hidden") s.sync();
        });
        window.addEventListener("pagehide", function() { s.sync(); });
        // Saves are the one thing the player must not lose to the browser tidying its storage.
        if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function() {});
        var message = error ? String(error && error.message ? error.message : error) : "";
        var n = lengthBytesUTF8(message) + 1;
        var p = _malloc(n);
        stringToUTF8(message, p, n);
        _ringhop_storage_ready(p);
    });
});
// clang-format on

// clang-format off
EM_JS(void, ringhop_storage_persist, (), {
    Module.ringhopStorage.sync(function() { _ringhop_storage_persisted(); });
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void ringhop_storage_ready(char* error) {
    // The page allocated this text with _malloc, and it is freed here once copied.
    const std::string why = error;
    std::free(error);
    std::function<void(const std::string&)> ready = std::move(readyCallback());
    if (ready) ready(why);
}

extern "C" EMSCRIPTEN_KEEPALIVE void ringhop_storage_persisted() {
    // Two persistNow() calls waiting on one sync are both answered by the first arrival; the
    // second finds the list empty.
    std::vector<std::function<void()>> done = std::move(persistedCallbacks());
    persistedCallbacks().clear();
    for (auto& then : done)
        if (then) then();
}

namespace engine::web {

void BrowserStorage::open(const std::vector<std::string>& folders, std::function<void(const std::string&)> ready) {
    std::string joined;
    for (const std::string& f : folders) joined += (joined.empty() ? "" : "\n") + f;
    // Stored before the page is asked, so it is in place whenever the read finishes.
    readyCallback() = std::move(ready);
    ringhop_storage_open(joined.c_str());
}

void BrowserStorage::persistNow(std::function<void()> then) {
    persistedCallbacks().push_back(std::move(then));
    ringhop_storage_persist();
}

}  // namespace engine::web
