/*
 * Turns the two KVStore maps, owned items and the active item per category, into save records and
 * back by two routes. toNrbf and fromNrbf go through a nrbf::Document, and fromNrbf words an error
 * for what it refuses. writeRecordBytes and readRecordBytes work straight on the bytes, using
 * fixed pieces built once per map type. That reader accepts one exact layout, so its false says
 * only that the bytes do not match it. Both routes read into a local map and move it into the
 * caller's record last, so a failure leaves the record as it was.
 */
#include "data/KVStore.h"

#include "data/RecordFormat.h"
#include "data/RecordStream.h"
#include "platform/services/NrbfCollections.h"

namespace {


// The dictionary type, its comparer and the record's class name all take the key's type name from
// here, so the three cannot drift apart.
const std::string& qualifiedItemType() {
    static const std::string name = nrbf::qualified("ItemType", kGameLibrary);
    return name;
}

// The comparer is the generic one, built on the key's qualified name; the enum keys of
// activeTypesType need a different comparer class. The byte layout reads the same description, so
// a change here reaches both routes.
const nrbf::DictionaryType& ownedItemsType() {
    static const nrbf::DictionaryType type{qualifiedStringType(), nrbf::qualified("System.Boolean"),
                                           nrbf::TypeInfo::string(), nrbf::TypeInfo::of(nrbf::PrimitiveType::Boolean),
                                           nrbf::genericEqualityComparer(qualifiedStringType())};
    return type;
}

const nrbf::DictionaryType& activeTypesType() {
    static const nrbf::DictionaryType type{qualifiedItemType(), qualifiedStringType(),
                                           nrbf::TypeInfo::userClass("ItemType", std::string(kGameLibrary)),
                                           nrbf::TypeInfo::string(), nrbf::enumEqualityComparer(qualifiedItemType())};
    return type;
}

// pairsOf gets the document as well as the list, because enum keys are objects made inside it. The
// record object is used again afterwards, so it must stay in place while the document grows.
nrbf::Document encode(const std::string& className, const nrbf::DictionaryType& type,
                      const std::function<void(nrbf::Document&, std::vector<std::pair<nrbf::Value, nrbf::Value>>&)>& pairsOf) {
    nrbf::Document doc;
    nrbf::ClassObject* o = makeRecord(doc, className);
    std::vector<std::pair<nrbf::Value, nrbf::Value>> pairs;
    pairsOf(doc, pairs);
    o->members = {{"dict", nrbf::makeDictionary(doc, type, pairs)}};
    return doc;
}

// The stored pairs of a KVStore record of the given class, with duplicate keys refused.
bool decodePairs(const nrbf::Value& root, const std::string& className,
                 std::vector<std::pair<nrbf::Value, nrbf::Value>>& pairs, std::string& error) {
    const nrbf::ClassObject* o = expectRecordClass(root, className, error);
    // A wrong class skips the member lookup, so the error set by the class check survives.
    // Duplicate keys are still in the list on return; each fromNrbf finds them when it inserts.
    const nrbf::Value* dict = o ? requireMember(*o, "dict", error) : nullptr;
    if (dict == nullptr) return false;
    if (!nrbf::readDictionary(*dict, pairs, error)) {
        error = "KVStore member 'dict': " + error;
        return false;
    }
    return true;
}

// The index counts from 0 in stored order, so a bad key in the third pair is reported as entry 2.
std::string entryError(size_t i, const char* part, const nrbf::Value& v, const char* expected) {
    return "KVStore member 'dict' entry " + std::to_string(i) + " has a " + part + " of " + nrbf::describe(v) +
           ", expected " + expected;
}

}  // namespace

// Uses the same type arguments as ownedItemsType, and both routes take the name from here, so what
// one writes carries the class name the other expects.
const std::string& ownedItemsClassName() {
    static const std::string name = nrbf::genericName("KVStore", {qualifiedStringType(), nrbf::qualified("System.Boolean")});
    return name;
}

const std::string& activeTypesClassName() {
    static const std::string name = nrbf::genericName("KVStore", {qualifiedItemType(), qualifiedStringType()});
    return name;
}

nrbf::Document toNrbf(const KVStore<std::string, bool>& record) {
    return encode(ownedItemsClassName(), ownedItemsType(), [&](nrbf::Document&, auto& pairs) {
        pairs.reserve(record.dict.size());
        for (const auto& [name, owned] : record.dict) pairs.emplace_back(nrbf::Value::string(name), nrbf::Value::boolean(owned));
    });
}

nrbf::Document toNrbf(const KVStore<ItemType, std::string>& record) {
    return encode(activeTypesClassName(), activeTypesType(), [&](nrbf::Document& doc, auto& pairs) {
        pairs.reserve(record.dict.size());
        for (const auto& [type, name] : record.dict) {
            // An enum key is an object of its own holding the number, not a bare integer; fromNrbf
            // insists on that form.
            pairs.emplace_back(nrbf::makeEnum(doc, "ItemType", std::string(kGameLibrary), static_cast<int32_t>(type)),
                               nrbf::Value::string(name));
        }
    });
}

bool fromNrbf(const nrbf::Value& root, KVStore<std::string, bool>& record, std::string& error) {
    std::vector<std::pair<nrbf::Value, nrbf::Value>> pairs;
    if (!decodePairs(root, ownedItemsClassName(), pairs, error)) return false;
    KVStore<std::string, bool> read;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (!pairs[i].first.isString()) {
            error = entryError(i, "key", pairs[i].first, "a string");
            return false;
        }
        // Tests whether a Boolean is present, not whether it is true: an item stored as false
        // passes and is kept as not owned.
        if (!pairs[i].second.asBool()) {
            error = entryError(i, "value", pairs[i].second, "Boolean");
            return false;
        }
        // insert refuses a key that is already present, so the second of two equal names ends the
        // read and neither value silently wins.
        if (!read.dict.insert(*pairs[i].first.asString(), *pairs[i].second.asBool())) {
            error = "KVStore member 'dict' holds the key '" + *pairs[i].first.asString() + "' twice";
            return false;
        }
    }
    record = std::move(read);
    return true;
}

bool fromNrbf(const nrbf::Value& root, KVStore<ItemType, std::string>& record, std::string& error) {
    std::vector<std::pair<nrbf::Value, nrbf::Value>> pairs;
    if (!decodePairs(root, activeTypesClassName(), pairs, error)) return false;
    KVStore<ItemType, std::string> read;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const nrbf::ClassObject* key = pairs[i].first.asObject();
        const std::optional<int32_t> raw = nrbf::enumValue(pairs[i].first);
        // The null test comes first because the class name is read through the pointer. A bare
        // integer fails here even when its number would be a valid item type.
        if (key == nullptr || nrbf::baseName(key->className) != "ItemType" || !raw) {
            error = entryError(i, "key", pairs[i].first, "an ItemType");
            return false;
        }
        // A well-formed key can still carry a number without a meaning: 0 and 1 are known, while 2
        // is refused with an error that names it.
        const std::optional<ItemType> type = itemTypeFromValue(*raw);
        if (!type) {
            error = "KVStore member 'dict' entry " + std::to_string(i) + " has the unknown ItemType " + std::to_string(*raw);
            return false;
        }
        if (!pairs[i].second.isString()) {
            error = entryError(i, "value", pairs[i].second, "a string");
            return false;
        }
        if (!read.dict.insert(*type, *pairs[i].second.asString())) {
            error = "KVStore member 'dict' holds the key " + std::string(itemTypeName(*type)) + " twice";
            return false;
        }
    }
    record = std::move(read);
    return true;
}

namespace {

using nrbf::RecordType;
using recordstream::Builder;

// The fixed pieces of a KVStore stream. Ids: the record 1, the game library 2, the Dictionary 3,
// its comparer 4, the pair array 5, then each pair, its key and its value as they come.
struct DictionaryLayout {
    // The pieces are cut where a value varies: Version follows a head, HashSize follows
    // comparerRef, the array length follows pairsHead, and a pair's id comes just before pairTail.
    std::vector<uint8_t> headEmpty;  // up to the Dictionary's Version, for no pairs
    std::vector<uint8_t> headFull;   // the same with the KeyValuePairs member
    std::vector<uint8_t> comparerRef;
    std::vector<uint8_t> tailEmpty;  // after HashSize: the comparer and the end
    std::vector<uint8_t> pairsHead;  // after HashSize: the comparer and the array up to its length
    std::vector<uint8_t> pairsType;  // after the length
    std::vector<uint8_t> pairTail;   // the first pair's class record after its id
};

// keyKind and valueKind are the type bytes of a pair's two members. pairExtras adds whatever
// detail those kinds call for, in member order, so the kinds and the extras must be changed
// together.
template <class Extras>
DictionaryLayout dictionaryLayout(const std::string& className, const nrbf::DictionaryType& type, uint8_t keyKind,
                                  uint8_t valueKind, Extras pairExtras) {
    const std::string dictName = nrbf::genericName(nrbf::kDictionaryClass, {type.qualifiedKey, type.qualifiedValue});
    const std::string pairName = nrbf::genericName(nrbf::kPairClass, {type.qualifiedKey, type.qualifiedValue});
    const auto head = [&](bool pairs) {
        return recordstream::piece([&](Builder& b) {
            // The member count must agree with the names written below: three for an empty map,
            // four when KeyValuePairs is there.
            recordstream::writeOneCollectionRecord(b, className, "dict", dictName, pairs ? 4 : 3);
            for (const char* member : {"Version", "Comparer", "HashSize"}) b.text(member);
            if (pairs) b.text("KeyValuePairs");
            // The format lists the type bytes of all members first and only then their details,
            // each in the order of the names. A new member therefore needs an entry in all three
            // runs.
            b.u8(static_cast<uint8_t>(nrbf::BinaryType::Primitive));
            b.u8(static_cast<uint8_t>(nrbf::BinaryType::SystemClass));
            b.u8(static_cast<uint8_t>(nrbf::BinaryType::Primitive));
            if (pairs) b.u8(static_cast<uint8_t>(nrbf::BinaryType::SystemClass));
            b.u8(static_cast<uint8_t>(nrbf::PrimitiveType::Int32));
            b.text(type.comparerClass);
            b.u8(static_cast<uint8_t>(nrbf::PrimitiveType::Int32));
            // The member is typed as an array, hence the brackets; pairsType names the bare
            // element class.
            if (pairs) b.text(pairName + "[]");
        });
    };
    const auto comparer = [&](Builder& b) {
        b.record(RecordType::SystemClassWithMembersAndTypes);
        b.i32(4);
        b.text(type.comparerClass);
        // The comparer has no members, so its record ends with this count and no names or types
        // follow.
        b.i32(0);
    };
    DictionaryLayout l;
    l.headEmpty = head(false);
    l.headFull = head(true);
    l.comparerRef = recordstream::piece([](Builder& b) {
        b.record(RecordType::MemberReference);
        b.i32(4);
    });
    l.tailEmpty = recordstream::piece([&](Builder& b) {
        comparer(b);
        b.record(RecordType::MessageEnd);
    });
    l.pairsHead = recordstream::piece([&](Builder& b) {
        // The reference to array 5 is the Dictionary's last member value, so it comes before the
        // comparer and the array, which are records of their own. Moving either record ahead of it
        // would break the member sequence.
        b.record(RecordType::MemberReference);
        b.i32(5);
        comparer(b);
        b.record(RecordType::BinaryArray);
        b.i32(5);
        b.u8(static_cast<uint8_t>(nrbf::BinaryArrayType::Single));
        b.i32(1);  // rank
    });
    l.pairsType = recordstream::piece([&](Builder& b) {
        b.u8(static_cast<uint8_t>(nrbf::BinaryType::SystemClass));
        b.text(pairName);
    });
    l.pairTail = recordstream::piece([&](Builder& b) {
        // The record type and the id are left out because the id differs from file to file;
        // writePair and readPair handle them before this piece.
        b.text(pairName);
        b.i32(2);
        b.text("key");
        b.text("value");
        b.u8(keyKind);
        b.u8(valueKind);
        pairExtras(b);
    });
    return l;
}

const DictionaryLayout& ownedItemsLayout() {
    // A String member needs no type detail and a Primitive one needs its primitive type, so the
    // only extra is the Boolean byte of the value.
    static const DictionaryLayout l = dictionaryLayout(
        ownedItemsClassName(), ownedItemsType(), static_cast<uint8_t>(nrbf::BinaryType::String),
        static_cast<uint8_t>(nrbf::BinaryType::Primitive),
        [](Builder& b) { b.u8(static_cast<uint8_t>(nrbf::PrimitiveType::Boolean)); });
    return l;
}

struct ActiveTypesLayout {
    DictionaryLayout dict;
    std::vector<uint8_t> itemTypeTail;  // the first key's class record after its id
};

const ActiveTypesLayout& activeTypesLayout() {
    static const ActiveTypesLayout l = [] {
        ActiveTypesLayout out;
        // Here the key is the member with details: a Class type is followed by its name and the id
        // of its library, 2. The String value adds nothing.
        out.dict = dictionaryLayout(activeTypesClassName(), activeTypesType(), static_cast<uint8_t>(nrbf::BinaryType::Class),
                                    static_cast<uint8_t>(nrbf::BinaryType::String), [](Builder& b) {
                                        b.text("ItemType");
                                        b.i32(2);
                                    });
        out.itemTypeTail = recordstream::piece([](Builder& b) {
            b.text("ItemType");
            b.i32(1);
            b.text("value__");
            b.u8(static_cast<uint8_t>(nrbf::BinaryType::Primitive));
            b.u8(static_cast<uint8_t>(nrbf::PrimitiveType::Int32));
            // A non-system class record closes with the id of its library, the same 2 that the
            // pair's key type names.
            b.i32(2);
        });
        return out;
    }();
    return l;
}

// Everything up to the first pair; each pair is the caller's.
template <class Pairs>
void writeDictionary(const DictionaryLayout& l, size_t count, size_t textBytes, std::vector<uint8_t>& out, Pairs pairs) {
    // An estimate that avoids regrowth while writing: the fixed pieces, 32 bytes for the loose
    // numbers, 24 per pair and the text itself. A low guess costs only a reallocation.
    out.reserve(out.size() + l.headFull.size() + l.pairsHead.size() + l.pairsType.size() + l.pairTail.size() + 32 +
                24 * count + textBytes);
    Builder b(out);
    b.raw(count == 0 ? l.headEmpty : l.headFull);
    // Version is simply the entry count, so three entries write 3 and an empty map writes 0.
    b.i32(static_cast<int32_t>(count));  // Version
    b.raw(l.comparerRef);
    b.i32(nrbf::dictionaryHashSize(count));
    // An empty map has no pair array at all; tailEmpty already holds the end record, so nothing
    // may be written after it.
    if (count == 0) {
        b.raw(l.tailEmpty);
        return;
    }
    b.raw(l.pairsHead);
    b.i32(static_cast<int32_t>(count));
    b.raw(l.pairsType);
    pairs(b);
    b.record(RecordType::MessageEnd);
}

// A pair's own record: the full class record for the first, a reference to it after.
void writePair(Builder& b, const DictionaryLayout& l, int32_t id, int32_t& first) {
    // first is 0 until a pair has been written, which works because no written id is 0. With ids
    // -6 and -9, the first pair carries the class record and sets first to -6; the second writes
    // -9 and then -6 as its reference.
    if (first == 0) {
        b.record(RecordType::SystemClassWithMembersAndTypes);
        b.i32(id);
        b.raw(l.pairTail);
        first = id;
        return;
    }
    b.record(RecordType::ClassWithId);
    b.i32(id);
    b.i32(first);
}


// Reads up to the first pair; count is the number of pairs, 0 when the stream is complete.
bool readDictionary(recordstream::Parser& p, const DictionaryLayout& l, int32_t& count, bool& done) {
    // The full head is tried first and the empty one only if it fails, which relies on a failed
    // match leaving the read position unchanged.
    const bool pairs = p.piece(l.headFull);
    int32_t version = 0;
    int32_t hashSize = 0;
    // Version and HashSize may hold any number: they are read to get past them and are not
    // compared with the count.
    if ((!pairs && !p.piece(l.headEmpty)) || !p.i32(version) || !p.piece(l.comparerRef) || !p.i32(hashSize)) return false;
    // These ids lie inside the matched pieces, so the parser is told of them here. Id 5 follows
    // only in the branch with pairs, since an empty map has no array.
    if (!p.define(1) || !p.define(3) || !p.define(4)) return false;
    if (!pairs) {
        count = 0;
        // tailEmpty includes the end record, so done tells the caller not to look for another one.
        done = true;
        return p.piece(l.tailEmpty);
    }
    done = false;
    if (!p.piece(l.pairsHead) || !p.i32(count) || !p.piece(l.pairsType) || !p.define(5)) return false;
    // Zero pairs have their own layout, so a pair array of length 0 is refused, as are a negative
    // count and one above the object limit, before the caller starts its loop.
    return count >= 1 && static_cast<size_t>(count) <= recordstream::kMaxObjects;
}

// A pair's own record; first is the id of the pair that carries the class record.
bool readPair(recordstream::Parser& p, const DictionaryLayout& l, int32_t& first) {
    int32_t id = 0;
    // Mirrors writePair: the first pair must bring the class record, and each later one must refer
    // to exactly that pair's id. Ids themselves may differ from those the writer would choose.
    if (first == 0) {
        if (!p.record(RecordType::SystemClassWithMembersAndTypes) || !p.i32(id) || !p.piece(l.pairTail)) return false;
        first = id;
        return p.define(id);
    }
    int32_t metadata = 0;
    return p.record(RecordType::ClassWithId) && p.i32(id) && p.i32(metadata) && metadata == first && p.define(id);
}

bool readString(recordstream::Parser& p, std::string_view& s) {
    // The record type byte is read separately because p.string needs it to tell what follows.
    uint8_t code = 0;
    return p.u8(code) && p.string(code, s);
}

}  // namespace

void writeRecordBytes(const KVStore<std::string, bool>& record, std::vector<uint8_t>& out) {
    const DictionaryLayout& l = ownedItemsLayout();
    size_t textBytes = 0;
    for (const auto& [name, owned] : record.dict) textBytes += name.size();
    writeDictionary(l, record.dict.size(), textBytes, out, [&](Builder& b) {
        recordstream::StringIds written;
        // Ids 1 to 5 belong to the fixed pieces, so numbering starts at 6. Pair ids are written
        // negated: the first pair is -6, and writeString is handed next at 7.
        int32_t next = 6;
        int32_t first = 0;
        for (const auto& [name, owned] : record.dict) {
            writePair(b, l, -(next++), first);
            recordstream::writeString(b, written, name, next);
            b.u8(owned ? 1 : 0);
        }
    });
}

void writeRecordBytes(const KVStore<ItemType, std::string>& record, std::vector<uint8_t>& out) {
    const ActiveTypesLayout& l = activeTypesLayout();
    size_t textBytes = 0;
    for (const auto& [type, name] : record.dict) textBytes += name.size();
    writeDictionary(l.dict, record.dict.size(), textBytes, out, [&](Builder& b) {
        recordstream::StringIds written;
        int32_t next = 6;
        int32_t firstPair = 0;
        int32_t firstKey = 0;
        for (const auto& [type, name] : record.dict) {
            writePair(b, l.dict, -(next++), firstPair);
            // Each key is an object and takes its own id right after its pair: the first pair is
            // -6, its key -7, and the name's string starts from 8.
            const int32_t key = -(next++);
            // Keys follow the same scheme as pairs, with a separate first id: one full class
            // record, then references to it. Sharing a single variable would make keys refer to
            // the pair class.
            if (firstKey == 0) {
                b.record(RecordType::ClassWithMembersAndTypes);
                b.i32(key);
                b.raw(l.itemTypeTail);
                firstKey = key;
            } else {
                b.record(RecordType::ClassWithId);
                b.i32(key);
                b.i32(firstKey);
            }
            b.i32(static_cast<int32_t>(type));
            recordstream::writeString(b, written, name, next);
        }
    });
}

bool readRecordBytes(std::span<const uint8_t> bytes, KVStore<std::string, bool>& record) {
    const DictionaryLayout& l = ownedItemsLayout();
    recordstream::Parser p(bytes);
    int32_t count = 0;
    bool done = false;
    if (!readDictionary(p, l, count, done)) return false;
    KVStore<std::string, bool> read;
    int32_t first = 0;
    for (int32_t i = 0; i < count; ++i) {
        std::string_view name;
        uint8_t owned = 0;
        // The calls run in stream order, pair record, name, flag, and stop at the first mismatch.
        // Any flag byte other than 0 counts as true.
        if (!readPair(p, l, first) || !readString(p, name) || !p.u8(owned)) return false;
        // A key stored twice is refused; the generic reader says so.
        if (!read.dict.insert(std::string(name), owned != 0)) return false;
    }
    // With pairs the end record is still unread and must follow the last one; an empty map has
    // already matched it, so the check is skipped.
    if (!done && !p.end()) return false;
    record = std::move(read);
    return true;
}

bool readRecordBytes(std::span<const uint8_t> bytes, KVStore<ItemType, std::string>& record) {
    const ActiveTypesLayout& l = activeTypesLayout();
    recordstream::Parser p(bytes);
    int32_t count = 0;
    bool done = false;
    if (!readDictionary(p, l.dict, count, done)) return false;
    KVStore<ItemType, std::string> read;
    int32_t firstPair = 0;
    int32_t firstKey = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!readPair(p, l.dict, firstPair)) return false;
        int32_t key = 0;
        if (firstKey == 0) {
            if (!p.record(RecordType::ClassWithMembersAndTypes) || !p.i32(key) || !p.piece(l.itemTypeTail)) return false;
            firstKey = key;
        } else {
            int32_t metadata = 0;
            // A later key must point at the first key's class record; a reference to any other id,
            // a pair's for instance, is refused.
            if (!p.record(RecordType::ClassWithId) || !p.i32(key) || !p.i32(metadata) || metadata != firstKey) return false;
        }
        int32_t raw = 0;
        std::string_view name;
        // The key's id is registered before its number and the name are read, matching the order
        // in which the objects appear.
        if (!p.define(key) || !p.i32(raw) || !readString(p, name)) return false;
        const std::optional<ItemType> type = itemTypeFromValue(raw);
        // An unknown number and a category stored twice both end the read with false; fromNrbf is
        // the route that tells them apart.
        if (!type || !read.dict.insert(*type, std::string(name))) return false;
    }
    if (!done && !p.end()) return false;
    record = std::move(read);
    return true;
}
