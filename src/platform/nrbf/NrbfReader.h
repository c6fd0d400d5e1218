#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/nrbf/NrbfValue.h"

namespace nrbf {

// Every stream is untrusted: these bound what one stream may make us build. The counts left at 0
// scale with the stream, so a long but honest file reads and a short hostile one cannot grow.
struct ReaderOptions {
    int maxDepth = 64;       // nested inline records (structs inside structs, arrays in arrays)
    size_t maxObjects = 0;   // objects, arrays and strings the stream defines; 0: one per 4 bytes
    size_t maxElements = 0;  // array slots across the stream; 0: 4096 plus 8 per byte
    // Memory the graph may take in all, as a multiple of the stream's length (plus 64 KiB).
    size_t memoryPerByte = 64;
    // Member types of a class written without them (ClassWithMembers, SystemClassWithMembers):
    // such a stream leaves primitive members untyped, so the reader must know them out of band.
    // The reader knows List`1, Dictionary`2, KeyValuePair`2 and enums (value__) itself; this is
    // asked for the rest and may return an empty span, in which case every member must be a
    // record. What it returns must outlive the read (a record's constant member types).
    std::function<std::span<const TypeInfo>(std::string_view className, std::span<const std::string_view> memberNames)>
        memberTypes;
};

struct ReadResult {
    std::optional<Document> document;  // empty on failure
    std::string error;                 // why the stream was rejected
    size_t consumed = 0;               // bytes up to and including the MessageEnd record

    explicit operator bool() const { return document.has_value(); }
};

// Decodes one serialized object graph. Reading stops at the first MessageEnd; any bytes after it
// are ignored. The document keeps its own copy of the bytes it needs. Never throws.
ReadResult read(std::span<const uint8_t> bytes, const ReaderOptions& options = {});
// The same into a document the caller holds (one on scratch memory, say); its root is set on
// success. The document refers into bytes, which must outlive it. Returns why the stream was
// rejected, empty when it was read.
std::string readInto(Document& doc, std::span<const uint8_t> bytes, const ReaderOptions& options = {});

}  // namespace nrbf
