/*
 * Keeps synthesized clips in a binary file and decides whether a stored one can stand in for a new
 * synthesis. loadClips derives a key, tries to read the file, and on any mismatch synthesizes all
 * clips and writes them out. Reader and writer walk kClipNames in the same order and feed the same
 * bytes to the checksum, so a change to one needs the same change in the other. Failing to write
 * costs only the next launch's time, as the clips in memory are returned either way.
 */
#include "platform/render/SoundClips.h"

#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/render/SoundSynth.h"

#ifndef RINGHOP_SOUND_SOURCE_HASH
#error "the build names the synthesis's source hash"
#endif

namespace engine::render {
namespace {

constexpr char kTag[4] = {'R', 'H', 'S', 'C'};
// Raise this when the layout of the file changes: the key covers the synthesis, not the layout, so
// an old file could otherwise pass as current.
constexpr std::uint32_t kVersion = 1;
constexpr const char* kFileName = "sound-clips.bin";

// The file: this header, then for each clip of kClipNames in order its sample count (u32) and
// samples (f32, this machine's byte order).
struct Header {
    char tag[4];
    std::uint32_t version;
    std::uint64_t key;
    std::uint64_t checksum;  // of the counts and samples that follow
    std::uint32_t clips;
    // Fills the header to a multiple of eight bytes, so the struct, written as raw memory, has no
    // padding at its end.
    std::uint32_t reserved;
};

// FNV-1a over 64 bits. The state carries on from call to call, so the order of the calls counts,
// and so does the choice between bytes and words, which give different results for the same data.
struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    // Word by word: the clips are some four megabytes, read at every launch.
    void words(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 1099511628211ull;
            // Multiplying carries changes only towards the higher bits; the shift brings them back
            // down, so the low bits depend on the whole word too.
            h ^= h >> 29;
        }
        // The tail shorter than a word goes in byte by byte: 12 bytes are one word and four single
        // bytes.
        bytes(p + i, n - i);
    }
};

std::uint64_t keyOfThisSynthesis() {
    Hash k;
    const std::string_view source = RINGHOP_SOUND_SOURCE_HASH;
    k.bytes(source.data(), source.size());
    const std::int32_t rate = kSampleRate;
    k.bytes(&rate, sizeof rate);
    for (std::string_view name : kClipNames) {
        k.bytes(name.data(), name.size());
        k.bytes("", 1);
    }
    return k.h;
}

// Fills a local table and hands it over only after the last check, so `out` is untouched whenever
// this returns false.
bool readClips(const std::string& path, std::uint64_t key, ClipTable& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Header h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return false;
    constexpr std::size_t kClips = std::size(kClipNames);
    if (std::memcmp(h.tag, kTag, sizeof kTag) != 0 || h.version != kVersion || h.key != key || h.clips != kClips)
        return false;
    Hash sum;
    ClipTable clips;
    for (std::string_view name : kClipNames) {
        std::uint32_t count = 0;
        if (!in.read(reinterpret_cast<char*>(&count), sizeof count)) return false;
        // A clip is seconds long; a count far past that is not ours.
        if (count > 60u * kSampleRate) return false;
        std::vector<float> samples(count);
        if (!in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(count * sizeof(float))))
            return false;
        sum.words(&count, sizeof count);
        sum.words(samples.data(), samples.size() * sizeof(float));
        clips.emplace(std::string(name), std::move(samples));
    }
    // Bytes left after the last clip also reject the file.
    if (in.peek() != std::char_traits<char>::eof() || sum.h != h.checksum) return false;
    out = std::move(clips);
    return true;
}

// `clips` has to hold every name of kClipNames, since the lookups are dereferenced without a
// check.
void writeClips(const std::string& path, std::uint64_t key, const ClipTable& clips) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    Header h{};
    std::memcpy(h.tag, kTag, sizeof kTag);
    h.version = kVersion;
    h.key = key;
    h.clips = static_cast<std::uint32_t>(std::size(kClipNames));
    // The header with its checksum comes first in the file, so the data is walked once to sum it
    // and again to write it.
    Hash sum;
    for (std::string_view name : kClipNames) {
        const std::vector<float>& samples = clips.find(name)->second;
        const auto count = static_cast<std::uint32_t>(samples.size());
        sum.words(&count, sizeof count);
        sum.words(samples.data(), samples.size() * sizeof(float));
    }
    h.checksum = sum.h;
    // Written beside and renamed over, so a reader never sees half a file.
    const std::string temporary = path + ".new" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        for (std::string_view name : kClipNames) {
            const std::vector<float>& samples = clips.find(name)->second;
            const auto count = static_cast<std::uint32_t>(samples.size());
            out.write(reinterpret_cast<const char*>(&count), sizeof count);
            out.write(reinterpret_cast<const char*>(samples.data()),
                      static_cast<std::streamsize>(samples.size() * sizeof(float)));
        }
        // Buffered writes may fail only here, for instance on a full disk; the partial file is
        // then removed and the old one stays.
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(temporary, ec);
            return;
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) std::filesystem::remove(temporary, ec);
}

}  // namespace

std::string clipFilePath(const std::string& folder) { return folder + "/" + kFileName; }

ClipTable loadClips(const std::string& folder, bool* fromFile) {
    const std::uint64_t key = keyOfThisSynthesis();
    ClipTable clips;
    const bool read = !folder.empty() && readClips(clipFilePath(folder), key, clips);
    if (fromFile) *fromFile = read;
    if (read) return clips;
    for (std::string_view name : kClipNames) clips.emplace(std::string(name), synthesizeClip(name));
    if (!folder.empty()) writeClips(clipFilePath(folder), key, clips);
    return clips;
}

}  // namespace engine::render
