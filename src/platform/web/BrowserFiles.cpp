#include "platform/web/BrowserFiles.h"

#include <cstdint>
#include <cstdlib>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/web/BrowserStorage.h"

EM_JS(void, ringhop_files_offer, (const char* name, const char* type, const std::uint8_t* bytes, int length), {
    var blob = new Blob([HEAPU8.slice(bytes, bytes + length)], {type : UTF8ToString(type)});
    var link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = UTF8ToString(name);
    link.style.display = "none";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
});

// The picker must open within the player's gesture; the button's release a frame earlier still
// counts as one in the browsers' reckoning.
EM_JS(void, ringhop_files_choose, (void* owner, const char* accept, int maxBytes), {
    function answer(bytes, error) {
        var length = bytes ? bytes.length : 0;
        var p = 0;
        if (length) {
            p = _malloc(length);
            HEAPU8.set(bytes, p);
        }
        var n = lengthBytesUTF8(error) + 1;
        var e = _malloc(n);
        stringToUTF8(error, e, n);
        _ringhop_files_picked(owner, p, length, e);
    }
    var input = document.createElement("input");
    input.type = "file";
    input.accept = UTF8ToString(accept);
    input.style.display = "none";
    input.addEventListener("change", function() {
        var file = input.files && input.files[0];
        input.remove();
        if (!file) return;
        if (file.size > maxBytes) return answer(null, "the file is " + file.size + " bytes, more than a save folder holds (" + maxBytes + ")");
        file.arrayBuffer().then(function(buffer) { answer(new Uint8Array(buffer), ""); }, function(e) {
            answer(null, "the file could not be read (" + (e && e.message ? e.message : e) + ")");
        });
    });
    input.addEventListener("cancel", function() { input.remove(); });
    document.body.appendChild(input);
    input.click();
});

EM_JS(int, ringhop_open_url, (const char* url), {
    var opened = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return opened === null ? 0 : 1;
});

EM_JS(void, ringhop_reload, (), { location.reload(); });

extern "C" EMSCRIPTEN_KEEPALIVE void ringhop_files_picked(engine::web::BrowserFiles* owner, std::uint8_t* bytes, int length,
                                                          char* error) {
    std::vector<std::uint8_t> data;
    if (bytes) data.assign(bytes, bytes + length);
    std::string why = error ? error : "";
    std::free(bytes);
    std::free(error);
    owner->picked(std::move(data), std::move(why));
}

namespace engine::web {

BrowserFiles::~BrowserFiles() = default;

void BrowserFiles::offer(const std::string& fileName, const std::string& mimeType, std::vector<uint8_t> bytes) {
    ringhop_files_offer(fileName.c_str(), mimeType.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

void BrowserFiles::choose(const std::string& accept, std::size_t maxBytes,
                          std::function<void(std::vector<uint8_t>, const std::string&)> chosen) {
    chosen_ = std::move(chosen);
    ringhop_files_choose(this, accept.c_str(), static_cast<int>(maxBytes));
}

void BrowserFiles::picked(std::vector<uint8_t> bytes, std::string error) {
    if (!chosen_) return;
    mainThread_.post([chosen = chosen_, bytes = std::move(bytes), error = std::move(error)]() mutable {
        chosen(std::move(bytes), error);
    });
}

void BrowserFiles::restart() {
    BrowserStorage::persistNow([] { ringhop_reload(); });
}

bool openUrl(const std::string& url) {
    if (ringhop_open_url(url.c_str())) return true;
    Log::error("could not open " + url + ": the browser blocked the new tab");
    return false;
}

}  // namespace engine::web
