/*
 * Connects the game to the page's script for downloads, the file picker, new tabs and reloading. A
 * choice begins in choose, which keeps the callback and opens the picker; the script reads the
 * file, turns a deflated zip into a stored one, copies the result into the module's heap and calls
 * ringhop_files_picked. That frees the heap copies and hands the data to picked, which posts the
 * callback to the main-thread queue. The script holds the BrowserFiles object as a raw pointer, so
 * the object has to outlive an open picker.
 */
#include "platform/web/BrowserFiles.h"

#include <cstdint>
#include <cstdlib>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/files/SafeFile.h"
#include "platform/web/BrowserStorage.h"

// clang-format off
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
// clang-format on

// The picker must open within the player's gesture; the button's release a frame earlier still
// counts as one in the browsers' reckoning.
//
// The page has no zlib: a zip whose files are deflated (what `zip` and file managers write) is
// handed over as the same files stored, inflated by the browser's own DecompressionStream. Each
// keeps the checksum its archive gives, and inflating stops one byte past the size it claims, so
// the game's reader still judges everything (names, count, sizes, checksums) as in any bundle;
// an archive this does not follow is handed over as it is, for the reader to say what is wrong.
// clang-format off
EM_JS(void, ringhop_files_choose, (void* owner, const char* accept, int maxBytes, int maxEntryBytes), {
    function answer(bytes, error) {
        var length = bytes ? bytes.length : 0;
        // Stays 0 when there are no bytes, which the C++ side reads as null and turns into an
        // empty vector.
        var p = 0;
        if (length) {
            p = _malloc(length);
            HEAPU8.set(bytes, p);
        }
        // lengthBytesUTF8 leaves out the closing zero, hence the extra byte; an empty error still
        // gets a buffer of one.
        var n = lengthBytesUTF8(error) + 1;
        var e = _malloc(n);
        stringToUTF8(error, e, n);
        // Both buffers now belong to ringhop_files_picked, which frees them.
        _ringhop_files_picked(owner, p, length, e);
    }
    function inflated(raw, limit) {
        // Zip entries hold bare deflate data without a zlib header, which is what "deflate-raw"
        // expects.
        var reader = new Blob([raw]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
        var parts = [];
        var total = 0;
        function joined() {
            var out = new Uint8Array(total);
            var at = 0;
            parts.forEach(function(part) { out.set(part, at); at += part.length; });
            return out;
        }
        function pump() {
            return reader.read().then(function(step) {
                if (step.done) return joined();
                // Cuts the last chunk at the limit. With a claim of 100 the limit is 101: two
                // chunks of 64 give 64 and then 37 bytes, and the one byte too many shows that the
                // claim was false.
                var take = Math.min(step.value.length, limit - total);
                parts.push(step.value.subarray(0, take));
                total += take;
                if (total >= limit) {
                    reader.cancel().catch(function() {});
                    return joined();
                }
                return pump();
            });
        }
        // A stream that breaks is no error here: what came out before the break is kept, and it
        // still travels with the checksum from the archive.
        return pump().catch(function() { return joined(); });
    }
    function storedCopy(bytes) {
        var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        var size = bytes.length;
        var end = -1;
        // The end record is 22 bytes plus a comment of at most 65535, so the search runs backwards
        // from the last place it can start, 978 in a file of 1000 bytes.
        for (var i = size - 22; i >= 0 && i >= size - 22 - 65535; --i)
            if (view.getUint32(i, true) == 0x06054b50) { end = i; break; }
        if (end < 0) return Promise.resolve(bytes);
        var count = view.getUint16(end + 10, true);
        var at = view.getUint32(end + 16, true);
        if (count > 64) return Promise.resolve(bytes);
        var entries = [];
        var deflated = false;
        for (var k = 0; k < count; ++k) {
            // A directory entry has 46 fixed bytes, which must fit before the end record.
            if (at + 46 > end || view.getUint32(at, true) != 0x02014b50) return Promise.resolve(bytes);
            var flags = view.getUint16(at + 8, true), method = view.getUint16(at + 10, true);
            var packed = view.getUint32(at + 20, true), claimed = view.getUint32(at + 24, true);
            var nameLength = view.getUint16(at + 28, true);
            var local = view.getUint32(at + 42, true);
            // Flag bit 0 marks an encrypted entry; methods 0 and 8 are stored and deflated.
            // Anything else sends the whole archive on unchanged.
            if ((flags & 1) || (method != 0 && method != 8) || local + 30 > size || view.getUint32(local, true) != 0x04034b50)
                return Promise.resolve(bytes);
            // The name and extra lengths are read from the local header, as its extra field may
            // differ in length from the directory's. A local header at 0 with an 8-byte name and
            // no extra puts the data at 38.
            var data = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
            if (data + packed > size) return Promise.resolve(bytes);
            // Refused before anything is inflated, since the claim sets how much memory inflating
            // may take.
            if (method == 8 && claimed > maxEntryBytes)
                return Promise.reject(new Error("a file in it claims " + claimed + " bytes, more than any save"));
            deflated = deflated || method == 8;
            // The name stays as raw bytes, so its encoding is never touched; raw is a view into
            // the file, not a copy.
            entries.push({name : bytes.slice(at + 46, at + 46 + nameLength), crc : view.getUint32(at + 16, true),
                          method : method, claimed : claimed, raw : bytes.subarray(data, data + packed)});
            at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
        }
        if (!deflated) return Promise.resolve(bytes);
        if (typeof DecompressionStream === "undefined")
            return Promise.reject(new Error("its files are compressed, and this browser cannot unpack them (export the bundle again from the game)"));
        // Promise.all keeps the order, so contents[k] belongs to entries[k] below.
        return Promise.all(entries.map(function(e) { return e.method == 8 ? inflated(e.raw, e.claimed + 1) : Promise.resolve(e.raw); }))
            .then(function(contents) {
                var total = 22;
                // Each file needs a local header (30), a directory entry (46), its name in both
                // and its data; the end record takes 22. One file of 100 bytes with an 8-byte name
                // makes 22 + 76 + 16 + 100 = 214.
                entries.forEach(function(e, k) { total += 30 + 46 + 2 * e.name.length + contents[k].length; });
                var out = new Uint8Array(total);
                var w = new DataView(out.buffer);
                var pos = 0;
                var central = [];
                // Writes either kind of header at pos and moves pos past it. Both share a run of
                // 26 bytes after the signature; a directory entry adds 2 before it and 14 after,
                // giving 30 and 46 bytes before the name. The offset is used only in a directory
                // entry.
                function header(signature, e, length, offset) {
                    var c = signature == 0x02014b50;
                    w.setUint32(pos, signature, true); pos += 4;
                    if (c) { w.setUint16(pos, 20, true); pos += 2; }
                    w.setUint16(pos, 20, true); w.setUint16(pos + 2, 0, true); w.setUint16(pos + 4, 0, true);
                    // 0x21 is 1 January 1980, the earliest date the format can hold; a plain 0
                    // would mean month 0 and day 0.
                    w.setUint16(pos + 6, 0, true); w.setUint16(pos + 8, 0x21, true);
                    // The checksum is the archive's own, not one worked out from the inflated
                    // bytes, so damage still shows. A stored file has the same packed and unpacked
                    // size, so the length goes in twice.
                    w.setUint32(pos + 10, e.crc >>> 0, true); w.setUint32(pos + 14, length, true); w.setUint32(pos + 18, length, true);
                    w.setUint16(pos + 22, e.name.length, true); w.setUint16(pos + 24, 0, true); pos += 26;
                    if (c) {
                        w.setUint16(pos, 0, true); w.setUint16(pos + 2, 0, true); w.setUint16(pos + 4, 0, true);
                        w.setUint32(pos + 6, 0, true); w.setUint32(pos + 10, offset, true); pos += 14;
                    }
                    out.set(e.name, pos); pos += e.name.length;
                }
                entries.forEach(function(e, k) {
                    // Noted before the header moves pos, because the directory must point at the
                    // start of each local header.
                    central.push(pos);
                    header(0x04034b50, e, contents[k].length, 0);
                    out.set(contents[k], pos); pos += contents[k].length;
                });
                var centralStart = pos;
                entries.forEach(function(e, k) { header(0x02014b50, e, contents[k].length, central[k]); });
                // pos stays put while the end record is written, so pos - centralStart is the
                // directory's length.
                w.setUint32(pos, 0x06054b50, true); w.setUint16(pos + 4, 0, true); w.setUint16(pos + 6, 0, true);
                w.setUint16(pos + 8, entries.length, true); w.setUint16(pos + 10, entries.length, true);
                w.setUint32(pos + 12, pos - centralStart, true); w.setUint32(pos + 16, centralStart, true);
                w.setUint16(pos + 20, 0, true);
                return out;
            });
    }
    var input = document.createElement("input");
    input.type = "file";
    input.accept = UTF8ToString(accept);
    input.style.display = "none";
    input.addEventListener("change", function() {
        var file = input.files && input.files[0];
        input.remove();
        if (!file) return;
        // Checked before the file is read, so an oversized one never gets into memory.
        if (file.size > maxBytes) return answer(null, "the file is " + file.size + " bytes, more than a save folder holds (" + maxBytes + ")");
        file.arrayBuffer().then(function(buffer) {
            // storedCopy runs inside then, so an exception it throws, such as a read past the end
            // of the view, becomes a rejection and is answered as an error too.
            return Promise.resolve(new Uint8Array(buffer)).then(storedCopy).then(function(bytes) { answer(bytes, ""); }, function(e) {
                answer(null, "it is not a bundle of saves: " + (e && e.message ? e.message : e));
            });
        }, function(e) {
            answer(null, "the file could not be read (" + (e && e.message ? e.message : e) + ")");
        });
    });
    input.addEventListener("cancel", function() { input.remove(); });
    document.body.appendChild(input);
    input.click();
});
// clang-format on

// clang-format off
EM_JS(int, ringhop_open_url, (const char* url), {
    var opened = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return opened === null ? 0 : 1;
});
// clang-format on

// clang-format off
EM_JS(void, ringhop_reload, (), { location.reload(); });
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void ringhop_files_picked(engine::web::BrowserFiles* owner, std::uint8_t* bytes,
                                                          int length, char* error) {
    std::vector<std::uint8_t> data;
    // Copied out before the buffers are freed just below.
    if (bytes) data.assign(bytes, bytes + length);
    std::string why = error ? error : "";
    std::free(bytes);
    std::free(error);
    owner->picked(std::move(data), std::move(why));
}

namespace engine::web {

BrowserFiles::~BrowserFiles() = default;

void BrowserFiles::offer(const std::string& fileName, const std::string& mimeType, std::vector<uint8_t> bytes) {
    // The script slices the bytes out of the heap before it returns, so the vector can go when
    // this call ends.
    ringhop_files_offer(fileName.c_str(), mimeType.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

void BrowserFiles::choose(const std::string& accept, std::size_t maxBytes,
                          std::function<void(std::vector<uint8_t>, const std::string&)> chosen) {
    // Replaces the callback of any earlier choice; a picker closed without a file never calls it.
    chosen_ = std::move(chosen);
    // Both limits cross to the script as int, so they must fit in one.
    ringhop_files_choose(this, accept.c_str(), static_cast<int>(maxBytes), static_cast<int>(safefile::kMaxFileSize));
}

void BrowserFiles::picked(std::vector<uint8_t> bytes, std::string error) {
    if (!chosen_) return;
    // The job owns copies of all it needs and doesn't refer back to this object. It is mutable so
    // that the bytes can be moved on to the callback.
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
