/*
 * Turns a font's regular and bold faces into one bitmap of distance-field glyphs and answers text
 * layout's questions about glyphs, kerning and metrics. load() opens both faces, then takes the
 * finished atlas from a cache file or queues a fixed list of codepoints. The queue is worked off
 * by load() itself or by later bakeMore() calls, while glyph() bakes out of turn what text asks
 * for first. They share bake(), which packs the bitmap and notes the changed rows that
 * takeChangedRows() hands over. Once the queue is empty, finish() stores the atlas, unless it ran
 * out of room.
 */
#include "platform/render/FontAtlas.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_set>

#define STB_TRUETYPE_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"

#include "platform/core/Log.h"

namespace engine::render {
namespace {

// Latin-1 and the few symbols the game's texts use.
std::vector<char32_t> bakedCodepoints() {
    // Gives 210 codepoints: 95 of ASCII, 96 of Latin-1 and 19 symbols, leaving out the control
    // characters from 127 to 159. '?' must stay in the list, as glyph() falls back to it. A change
    // here alters cacheKey(), so the atlas is baked anew.
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (char32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (char32_t c :
         {U'\u2013', U'\u2014', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2026', U'\u20AC', U'\u2190',
          U'\u2191', U'\u2192', U'\u2193', U'\u2605', U'\u2606', U'\u2665', U'\u2713', U'\u25B6', U'\uFFFD'})
        cps.push_back(c);
    return cps;
}

bool isBakedCodepoint(char32_t cp) {
    static const std::unordered_set<char32_t> baked = [] {
        const std::vector<char32_t> cps = bakedCodepoints();
        return std::unordered_set<char32_t>(cps.begin(), cps.end());
    }();
    return baked.count(cp) != 0;
}

// In one read: a font is most of a megabyte, which a character at a time takes milliseconds over.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
    return bytes;
}

std::string boldPathFor(const std::string& regular) {
    const auto dot = regular.rfind(".ttf");
    return dot == std::string::npos ? regular : regular.substr(0, dot) + "-Bold.ttf";
}

// The cache file: a tag and version, the key it was baked for, then the atlas as it is held:
// the glyphs (placed in the whole atlas's height) and the rows of pixels in use.
constexpr char kCacheTag[4] = {'R', 'H', 'G', 'A'};
// Raise this when StoredGlyph, CacheHeader or the way bake() draws changes. Both structs go to the
// file as raw memory, and the key covers the fonts and settings, not the code, so an old file
// would still be accepted.
constexpr std::uint32_t kCacheVersion = 2;
constexpr const char* kCacheFile = "glyph-atlas.bin";

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}

// Call with cacheMutex() held. The default is worked out from the environment on the first call
// and stays until setCacheDirectory() replaces it.
std::string& cacheFolder() {
    static std::string folder = [] {
#ifdef __EMSCRIPTEN__
        return std::string();  // the page's files live in memory: nothing to gain
#else
        if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/ringhop";
        if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/ringhop";
        return std::string();
#endif
    }();
    return folder;
}

struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        add(&v, sizeof v);
    }
};

// A glyph as stored: its codepoint, eight floats of placement, the advance and the glyph index.
struct StoredGlyph {
    std::uint32_t codepoint;
    float uvMinX, uvMinY, uvMaxX, uvMaxY, offsetX, offsetY, sizeX, sizeY, advance;
    std::int32_t glyphIndex;
};

struct CacheHeader {
    char tag[4];
    std::uint32_t version;
    std::uint64_t key;
    std::int32_t width, height;
    float ascent, lineHeight;
    std::uint32_t regularGlyphs, boldGlyphs;
};

}  // namespace

void FontAtlas::setCacheDirectory(std::string directory) {
    std::lock_guard lock(cacheMutex());
    cacheFolder() = std::move(directory);
}

std::string FontAtlas::cacheDirectory() {
    std::lock_guard lock(cacheMutex());
    return cacheFolder();
}

std::uint64_t FontAtlas::cacheKey() const {
    Fnv f;
    f.add(regularData_.data(), regularData_.size());
    f.add(regularData_.size());
    f.add(boldData_.data(), boldData_.size());
    f.add(boldData_.size());
    f.add(kBakeSize);
    f.add(kSpread);
    f.add(width_);
    f.add(height_);
    for (char32_t cp : bakedCodepoints()) f.add(cp);
    return f.h;
}

// Everything is read into locals and moved into the members only after the last check, so a file
// that is refused leaves the atlas ready for baking.
bool FontAtlas::readCache(const std::string& path, std::uint64_t key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    CacheHeader h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return false;
    if (std::memcmp(h.tag, kCacheTag, sizeof kCacheTag) != 0 || h.version != kCacheVersion || h.key != key)
        return false;
    // The glyph counts are bounded before they size a vector; the full list gives at most 210 per
    // face. The width must match because rows are stored without gaps, while the height may be
    // less.
    if (h.width != width_ || h.height <= 0 || h.height > height_ || h.regularGlyphs > 4096 || h.boldGlyphs > 4096)
        return false;
    std::unordered_map<char32_t, Glyph> tables[2];
    for (int t = 0; t < 2; ++t) {
        const std::uint32_t n = t == 0 ? h.regularGlyphs : h.boldGlyphs;
        std::vector<StoredGlyph> stored(n);
        if (n &&
            !in.read(reinterpret_cast<char*>(stored.data()), static_cast<std::streamsize>(n * sizeof(StoredGlyph))))
            return false;
        for (const StoredGlyph& s : stored) {
            Glyph g;
            g.uvMin = {s.uvMinX, s.uvMinY};
            g.uvMax = {s.uvMaxX, s.uvMaxY};
            g.offset = {s.offsetX, s.offsetY};
            g.size = {s.sizeX, s.sizeY};
            g.advance = s.advance;
            g.glyphIndex = s.glyphIndex;
            tables[t].emplace(static_cast<char32_t>(s.codepoint), g);
        }
    }
    // The bitmap gets its full height, zeroed, and the file fills just the top rows. Texture
    // coordinates were divided by the full height, so they hold unchanged.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    const auto stored =
        static_cast<std::streamsize>(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height));
    if (!in.read(reinterpret_cast<char*>(pixels.data()), stored)) return false;
    if (in.peek() != std::char_traits<char>::eof()) return false;  // longer than it says: not ours
    regular_ = std::move(tables[0]);
    bold_ = std::move(tables[1]);
    pixels_ = std::move(pixels);
    ascent_ = h.ascent;
    lineHeight_ = h.lineHeight;
    return true;
}

void FontAtlas::writeCache(const std::string& path, std::uint64_t key) const {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    CacheHeader h{};
    std::memcpy(h.tag, kCacheTag, sizeof kCacheTag);
    h.version = kCacheVersion;
    h.key = key;
    // The rows in use plus one empty one: with penY_ at 300 and rowHeight_ at 52, 353 rows are
    // stored instead of 2048.
    const int rows = std::min(height_, penY_ + rowHeight_ + 1);
    h.width = width_;
    h.height = rows;
    h.ascent = ascent_;
    h.lineHeight = lineHeight_;
    h.regularGlyphs = static_cast<std::uint32_t>(regular_.size());
    h.boldGlyphs = static_cast<std::uint32_t>(bold_.size());
    // Written beside and renamed over, so a reader never sees half a file.
    const std::string temporary = path + ".new" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        for (const auto* table : {&regular_, &bold_})
            for (const auto& [cp, g] : *table) {
                const StoredGlyph s{static_cast<std::uint32_t>(cp),
                                    g.uvMin.x,
                                    g.uvMin.y,
                                    g.uvMax.x,
                                    g.uvMax.y,
                                    g.offset.x,
                                    g.offset.y,
                                    g.size.x,
                                    g.size.y,
                                    g.advance,
                                    g.glyphIndex};
                out.write(reinterpret_cast<const char*>(&s), sizeof s);
            }
        out.write(reinterpret_cast<const char*>(pixels_.data()),
                  static_cast<std::streamsize>(static_cast<std::size_t>(width_) * static_cast<std::size_t>(rows)));
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, ec);
            return;
        }
    }
    // The inner block has closed the stream by now, so its buffer is flushed before the file gets
    // its final name.
    std::filesystem::rename(temporary, path, ec);
    if (ec) std::filesystem::remove(temporary, ec);
}

struct FontAtlas::Face {
    // Points into regularData_ or boldData_, so those vectors must stay as they are while the face
    // is in use.
    stbtt_fontinfo info{};
    float scale = 1.0f;
};

bool FontAtlas::load(const std::string& regularPath, Baking baking) {
    const auto started = std::chrono::steady_clock::now();
    regular_.clear();
    bold_.clear();
    pending_.clear();
    settled_.clear();
    penX_ = penY_ = rowHeight_ = 0;
    changedFirst_ = changedEnd_ = 0;
    bakeTime_ = {};
    full_ = false;
    // The faces are dropped before the font data they point into is replaced, so a load that fails
    // leaves no dangling face: glyph() then gives an empty glyph and kerning() zero.
    regularInfo_.reset();
    boldInfo_.reset();
    regularData_ = readFile(regularPath);
    boldData_ = readFile(boldPathFor(regularPath));
    if (regularData_.empty()) {
        Log::error("text: can't read the font " + regularPath);
        return false;
    }
    if (boldData_.empty()) {
        // Bold text then falls back to regular.
        Log::info("text: no bold face beside " + regularPath + "; bold text is drawn regular");
        boldData_ = regularData_;
    }
    pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);

    Face regular, bold;
    if (!stbtt_InitFont(&regular.info, regularData_.data(), 0) || !stbtt_InitFont(&bold.info, boldData_.data(), 0)) {
        Log::error("text: the font " + regularPath + " is damaged");
        return false;
    }
    regular.scale = stbtt_ScaleForPixelHeight(&regular.info, kBakeSize);
    bold.scale = stbtt_ScaleForPixelHeight(&bold.info, kBakeSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&regular.info, &ascent, &descent, &gap);
    // Made before the cache is tried, since kerning() needs the faces even when no glyph is baked.
    regularInfo_ = std::make_shared<Face>(regular);
    boldInfo_ = std::make_shared<Face>(bold);

    const std::string folder = cacheDirectory();
    cachePath_ = folder.empty() ? std::string() : folder + "/" + kCacheFile;
    key_ = cacheKey();
    fromCache_ = !cachePath_.empty() && readCache(cachePath_, key_);
    if (fromCache_) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        Log::info("text: the glyph atlas came from the cache (" + cachePath_ + ") in " + std::to_string(ms.count()) +
                  " ms");
        // The whole bitmap is new to the caller. pending_ is empty here, so complete() is true at
        // once.
        changedEnd_ = height_;
        return true;
    }

    ascent_ = static_cast<float>(ascent) * regular.scale;
    // stb_truetype gives descent as a negative number, so subtracting it adds up: ascent 1900,
    // descent -500 and gap 0 make 2400 units, which the scale turns into 44 pixels.
    lineHeight_ = static_cast<float>(ascent - descent + gap) * regular.scale;
    // Regular before bold, each in the order of the list; taken from the back.
    const std::vector<char32_t> codepoints = bakedCodepoints();
    for (const bool b : {true, false})
        for (auto it = codepoints.rbegin(); it != codepoints.rend(); ++it) pending_.emplace_back(*it, b);
    bakeTime_ += std::chrono::steady_clock::now() - started;
    if (baking == Baking::AsNeeded) return true;
    while (!pending_.empty()) {
        const auto [cp, b] = pending_.back();
        pending_.pop_back();
        bake(cp, b);
    }
    finish();
    return !full_;
}

bool FontAtlas::bakeMore(std::chrono::microseconds budget) {
    if (pending_.empty()) return true;
    // At least one a call, so that any budget gets there.
    const auto started = std::chrono::steady_clock::now();
    do {
        const auto [cp, b] = pending_.back();
        pending_.pop_back();
        bake(cp, b);
    } while (!pending_.empty() && std::chrono::steady_clock::now() - started < budget);
    // Reached once per load, as the check at the top returns when the queue was already empty, so
    // the cache is written a single time.
    if (pending_.empty()) finish();
    return pending_.empty();
}

void FontAtlas::finish() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bakeTime_);
    // An atlas that ran out of room lacks glyphs, and if stored it would be taken for complete on
    // the next load.
    if (full_) return;
    Log::info("text: the glyph atlas was baked in " + std::to_string(ms.count()) + " ms" +
              (cachePath_.empty() ? std::string() : ", to be kept in " + cachePath_));
    if (!cachePath_.empty()) writeCache(cachePath_, key_);
}

std::pair<int, int> FontAtlas::takeChangedRows() {
    const std::pair<int, int> rows{changedFirst_, changedEnd_};
    changedFirst_ = changedEnd_ = 0;
    return rows;
}

bool FontAtlas::bake(char32_t cp, bool bold) const {
    // Marked before any work, so a glyph is tried once per face. Text may have asked for it while
    // it still sat in pending_, and the later queue entry then ends here. True means settled, not
    // found, which is why glyph() looks in the table again.
    std::uint8_t& tried = settled_[cp];
    const std::uint8_t bit = bold ? 2 : 1;
    if (tried & bit) return true;
    tried |= bit;
    const auto* face = static_cast<const Face*>((bold ? boldInfo_ : regularInfo_).get());
    if (!face || full_) return false;
    const auto started = std::chrono::steady_clock::now();
    struct Timed {
        std::chrono::steady_clock::duration& total;
        std::chrono::steady_clock::time_point started;
        ~Timed() { total += std::chrono::steady_clock::now() - started; }
    } timed{bakeTime_, started};
    // The edge is stored as 128 and each pixel of distance changes it by 127 / 6, about 21.2: 6
    // pixels inside gives 255, 3 outside about 64, 6 outside 1.
    const float distScale = 127.0f / kSpread;
    Glyph g;
    g.glyphIndex = stbtt_FindGlyphIndex(&face->info, static_cast<int>(cp));
    if (g.glyphIndex == 0 && cp != U' ') return true;  // not in the font: drawn as '?'
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face->info, g.glyphIndex, &advance, &bearing);
    g.advance = static_cast<float>(advance) * face->scale;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf =
        stbtt_GetGlyphSDF(&face->info, face->scale, g.glyphIndex, kSpread, 128, distScale, &w, &h, &xoff, &yoff);
    // A glyph without an outline, such as a space, has no bitmap. It skips the packing but still
    // enters the table for its advance.
    if (sdf) {
        // Glyphs are placed left to right in rows as high as their tallest, with an empty pixel
        // between them. With penX_ at 1000 and w at 30, 1031 exceeds 1024, so a new row starts.
        if (penX_ + w + 1 > width_) {
            penX_ = 0;
            penY_ += rowHeight_ + 1;
            rowHeight_ = 0;
        }
        if (penY_ + h > height_) {
            stbtt_FreeSDF(sdf, nullptr);
            Log::error("text: the glyph atlas is full");
            full_ = true;
            return false;
        }
        for (int y = 0; y < h; ++y) std::copy_n(sdf + y * w, w, pixels_.begin() + (penY_ + y) * width_ + penX_);
        stbtt_FreeSDF(sdf, nullptr);
        g.uvMin = {static_cast<float>(penX_) / width_, static_cast<float>(penY_) / height_};
        g.uvMax = {static_cast<float>(penX_ + w) / width_, static_cast<float>(penY_ + h) / height_};
        g.offset = {static_cast<float>(xoff), static_cast<float>(yoff)};
        g.size = {static_cast<float>(w), static_cast<float>(h)};
        // Equal ends mean nothing is waiting. Otherwise the range grows to cover both, so rows
        // between them may be handed over unchanged.
        if (changedFirst_ == changedEnd_) {
            changedFirst_ = penY_;
            changedEnd_ = penY_ + h;
        } else {
            changedFirst_ = std::min(changedFirst_, penY_);
            changedEnd_ = std::max(changedEnd_, penY_ + h);
        }
        penX_ += w + 1;
        rowHeight_ = std::max(rowHeight_, h);
    }
    (bold ? bold_ : regular_).emplace(cp, g);
    return true;
}

const Glyph& FontAtlas::glyph(char32_t codepoint, bool bold) const {
    // Though const, this may bake, so two threads must not call it at once. The reference stays
    // good while more glyphs are added, as unordered_map doesn't move its elements, but load()
    // ends it.
    const auto& table = bold ? bold_ : regular_;
    if (auto it = table.find(codepoint); it != table.end()) return it->second;
    if (!pending_.empty() && isBakedCodepoint(codepoint) && bake(codepoint, bold))
        if (auto it = table.find(codepoint); it != table.end()) return it->second;
    // The second call asks for '?' itself, so it goes no deeper; without '?' the result is an
    // empty glyph with no advance.
    if (codepoint != U'?') return glyph(U'?', bold);
    static const Glyph none;
    return none;
}

float FontAtlas::kerning(const Glyph& left, const Glyph& right, bool bold) const {
    // The indices belong to one face, so both glyphs must come from the face that bold selects.
    // The result is in pixels at kBakeSize, as the advances are.
    const auto* face = static_cast<const Face*>((bold ? boldInfo_ : regularInfo_).get());
    if (!face) return 0.0f;
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&face->info, left.glyphIndex, right.glyphIndex)) * face->scale;
}

std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload. For E2 82 AC, extra is 2 and the mask 0x0F: 2,
        // then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(valid ? cp : U'\uFFFD');
        // After a broken sequence only the lead byte is skipped, so a good character right behind
        // it still comes out.
        i += valid ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

}  // namespace engine::render
