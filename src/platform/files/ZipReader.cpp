/*
 * Unpacks a zip archive held in memory by giving minizip a set of file callbacks that read from a
 * span. The entries are walked in the table's order; name, method and claimed size are checked
 * before anything is unpacked, and minizip compares the checksum when an entry is closed. Bytes
 * that minizip will not open go to storedzip::read, whose result is passed on. Entries are
 * returned only when the walk has reached its proper end.
 */
#include "platform/files/ZipReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include <minizip/unzip.h>

namespace zipreader {
namespace {

// The archive's bytes as the file minizip reads from.
struct Memory {
    std::span<const uint8_t> bytes;
    // Stays at or below bytes.size(), as both reading and seeking stop there.
    ZPOS64_T at = 0;
};

// What minizip passes as the file's path is the Memory given to unzOpen2_64; returning it makes it
// the stream of the other callbacks.
voidpf openMemory(voidpf, const void* memory, int) { return const_cast<void*>(memory); }

// Reads short at the end: at 90 of 100 bytes, a request for 20 gives 10.
uLong readMemory(voidpf, voidpf stream, void* buffer, uLong size) {
    Memory& m = *static_cast<Memory*>(stream);
    const ZPOS64_T left = m.at < m.bytes.size() ? m.bytes.size() - m.at : 0;
    const uLong n = static_cast<uLong>(std::min<ZPOS64_T>(size, left));
    if (n > 0) std::memcpy(buffer, m.bytes.data() + m.at, n);
    m.at += n;
    return n;
}

uLong writeMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T tellMemory(voidpf, voidpf stream) { return static_cast<Memory*>(stream)->at; }

long seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    Memory& m = *static_cast<Memory*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = m.at;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = m.bytes.size();
            break;
        default:
            return -1;
    }
    // Comparing with the room left avoids a sum that could overflow. With 100 bytes and base 90,
    // offset 10 is accepted and 11 refused, leaving the position as it was.
    if (offset > m.bytes.size() - std::min<ZPOS64_T>(base, m.bytes.size())) return -1;
    m.at = base + offset;
    return 0;
}

// Nothing to release: the Memory is a local of read.
int closeMemory(voidpf, voidpf) { return 0; }
int errorMemory(voidpf, voidpf) { return 0; }

struct Closer {
    void operator()(unzFile f) const { unzClose(f); }
};

}  // namespace

std::optional<std::vector<storedzip::Entry>> read(std::span<const uint8_t> archive, const storedzip::Limits& limits,
                                                  std::string& error) {
    auto fail = [&error](std::string why) -> std::optional<std::vector<storedzip::Entry>> {
        error = std::move(why);
        return std::nullopt;
    };
    // Declared before zip so that it outlives it: closing the archive still goes through the
    // callbacks.
    Memory memory{archive, 0};
    zlib_filefunc64_def io{};
    io.zopen64_file = openMemory;
    io.zread_file = readMemory;
    io.zwrite_file = writeMemory;
    io.ztell64_file = tellMemory;
    io.zseek64_file = seekMemory;
    io.zclose_file = closeMemory;
    io.zerror_file = errorMemory;
    const std::unique_ptr<void, Closer> zip(unzOpen2_64(&memory, &io));
    // minizip opens no archive without entries; the game's own reader says what such bytes are
    // (an empty archive, or why they are none).
    if (!zip) return storedzip::read(archive, limits, error);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return fail("its table of contents is damaged");
    if (global.number_entry > limits.maxEntries)
        return fail("it holds " + std::to_string(global.number_entry) + " files, more than a save folder has");

    std::vector<storedzip::Entry> entries;
    std::set<std::string> names;
    int step = unzGoToFirstFile(zip.get());
    for (; step == UNZ_OK; step = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        char raw[256];
        if (unzGetCurrentFileInfo64(zip.get(), &info, raw, sizeof raw, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail("its table of contents is damaged");
        // size_filename is the full length even when raw was too short for it, so this must come
        // before the string is built from raw.
        if (info.size_filename >= sizeof raw) return fail("it holds a file whose name is no plain file name");
        std::string name(raw, info.size_filename);
        if (!storedzip::plainName(name)) return fail("it holds a file whose name is no plain file name");
        if (!names.insert(name).second) return fail("it holds " + name + " twice");
        if (info.flag & 1) return fail(name + " is encrypted");
        if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
            return fail(name + " is compressed in a way other than deflate, which the game does not read");
        // Also bounds the buffer allocated below.
        if (info.uncompressed_size > limits.maxEntryBytes)
            return fail(name + " is " + std::to_string(info.uncompressed_size) + " bytes, larger than any save");
        if (unzOpenCurrentFile(zip.get()) != UNZ_OK) return fail(name + " is damaged");
        // Read to the limit whatever the header says, so a lying size can't make it read more.
        std::vector<uint8_t> bytes(static_cast<std::size_t>(info.uncompressed_size) + 1);
        // The buffer has one byte more than the claimed size, so an entry claiming 10 bytes that
        // gave 11 would not count as whole.
        std::size_t done = 0;
        int n = 0;
        while (done < bytes.size() &&
               (n = unzReadCurrentFile(zip.get(), bytes.data() + done, static_cast<unsigned>(bytes.size() - done))) > 0)
            done += static_cast<std::size_t>(n);
        const bool whole = n >= 0 && done == info.uncompressed_size;
        // Closed before the result is judged, because only closing reports the checksum.
        const int closed = unzCloseCurrentFile(zip.get());
        // Tested ahead of the checksum, which minizip checks only for an entry read to its end.
        if (!whole) return fail(name + " is damaged (it does not unpack to its own size)");
        if (closed == UNZ_CRCERROR) return fail(name + " is damaged (its checksum does not match)");
        if (closed != UNZ_OK) return fail(name + " is damaged");
        bytes.resize(done);
        entries.push_back({std::move(name), std::move(bytes)});
    }
    // Any other code means that the walk broke off early, and a partial list must not pass for the
    // whole.
    if (step != UNZ_END_OF_LIST_OF_FILE) return fail("its table of contents is damaged");
    return entries;
}

}  // namespace zipreader
