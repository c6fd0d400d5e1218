#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/nrbf/NrbfValue.h"

namespace nrbf {

// Encodes doc.root the way BinaryFormatter lays out the same graph: header, each library before
// its first use, the root's class record with member types, referenced objects and arrays after
// their referrer in the order first met, structs (valueType) inline, one record per distinct
// string and references to it after, ClassWithId for later objects of a class already described,
// null runs compressed, MessageEnd. Members without declared types get the type their value
// implies. Throws std::invalid_argument for a graph the format cannot hold (the root is not an
// object or array, or a member's declared type does not fit its value).
std::vector<uint8_t> write(const Document& doc);
void write(const Document& doc, std::vector<uint8_t>& out);  // appends

// Appends a string as the format writes it: its length in 7-bit groups, then its UTF-8 bytes.
// Throws std::invalid_argument past 2^31 - 1 bytes.
void appendLengthPrefixed(std::vector<uint8_t>& out, std::string_view s);

}  // namespace nrbf
