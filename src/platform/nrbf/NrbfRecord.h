#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/nrbf/NrbfCollections.h"
#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfValue.h"
#include "platform/nrbf/NrbfWriter.h"

// A record class declared once (its class name, library, and members with their C++ fields) and
// carried through the generic codec: encode builds the graph BinaryFormatter would build for the
// class and writes it; decode reads any stream and takes the record's members from its graph.
namespace nrbf {

// What reading a record found: why it was refused, and the entries it left out of a collection
// while keeping the rest (the first few said, all counted).
struct DecodeReport {
    std::string error;
    std::vector<std::string> dropped;
    size_t droppedCount = 0;
};

// What decoding may still spend: the texts a record takes out of a stream are bounded by the
// stream's size, so a small file of references to one long string cannot fill the memory.
struct DecodeState {
    size_t textLeft = SIZE_MAX;
    std::vector<std::string> dropped;
    size_t droppedCount = 0;

    static constexpr size_t kSaid = 8;
    void drop(std::string why) {
        if (dropped.size() < kSaid) dropped.push_back(std::move(why));
        ++droppedCount;
    }
};

// An enumeration stored by name and number: the game says what its enums are called.
// Specialise with: static constexpr std::string_view className; static std::string_view
// library(); static std::optional<E> fromValue(int32_t); static std::string_view name(E).
template <class E>
struct EnumType;

template <class F, class = void>
struct Codec;

template <>
struct Codec<int32_t> {
    static constexpr TypeInfo type() { return TypeInfo::of(PrimitiveType::Int32); }
    static std::string_view qualifiedName() {
        static const std::string name = qualified("System.Int32");
        return name;
    }
    static Value encode(Document&, int32_t v) { return Value::int32(v); }
    static bool decode(const Value& v, int32_t& out, std::string& why, DecodeState&) {
        if (const auto n = v.asInt32()) {
            out = *n;
            return true;
        }
        why = describe(v) + ", not Int32";
        return false;
    }
};

template <>
struct Codec<bool> {
    static constexpr TypeInfo type() { return TypeInfo::of(PrimitiveType::Boolean); }
    static std::string_view qualifiedName() {
        static const std::string name = qualified("System.Boolean");
        return name;
    }
    static Value encode(Document&, bool v) { return Value::boolean(v); }
    static bool decode(const Value& v, bool& out, std::string& why, DecodeState&) {
        if (const auto b = v.asBool()) {
            out = *b;
            return true;
        }
        why = describe(v) + ", not Boolean";
        return false;
    }
};

template <>
struct Codec<std::string> {
    static constexpr TypeInfo type() { return TypeInfo::string(); }
    static std::string_view qualifiedName() {
        static const std::string name = qualified("System.String");
        return name;
    }
    static Value encode(Document& doc, const std::string& v) { return doc.string(v); }
    static bool decode(const Value& v, std::string& out, std::string& why, DecodeState& state) {
        if (v.isString()) {
            const std::string_view text = *v.asString();
            if (text.size() > state.textLeft) {
                why = "a text that takes the record's texts past what a file of its size may hold";
                return false;
            }
            state.textLeft -= text.size();
            out = std::string(text);
            return true;
        }
        why = describe(v) + ", not a string";
        return false;
    }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static TypeInfo type() { return TypeInfo::userClass(EnumType<E>::className, EnumType<E>::library()); }
    static std::string_view qualifiedName() {
        static const std::string name = qualified(EnumType<E>::className, EnumType<E>::library());
        return name;
    }
    static Value encode(Document& doc, E v) {
        return makeEnum(doc, EnumType<E>::className, EnumType<E>::library(), static_cast<int32_t>(v));
    }
    static bool decode(const Value& v, E& out, std::string& why, DecodeState&) {
        const ClassObject* o = v.asObject();
        const std::optional<int32_t> raw = enumValue(v);
        if (o == nullptr || baseName(o->className) != EnumType<E>::className || !raw) {
            why = describe(v) + ", not an " + std::string(EnumType<E>::className);
            return false;
        }
        const std::optional<E> known = EnumType<E>::fromValue(*raw);
        if (!known) {
            why = "the unknown " + std::string(EnumType<E>::className) + " " + std::to_string(*raw);
            return false;
        }
        out = *known;
        return true;
    }
    static std::string show(E v) { return std::string(EnumType<E>::name(v)); }
};

// A growable list, stored as List<T>. A null item (only another writer stores one) reads as T's
// default.
template <class T>
struct Codec<std::vector<T>> {
    static const ListType& list() {
        static const ListType type(Codec<T>::qualifiedName(), Codec<T>::type());
        return type;
    }
    static TypeInfo type() { return TypeInfo::systemClass(list().className()); }
    static Value encode(Document& doc, const std::vector<T>& items) {
        std::span<Value> values = doc.arena().make<Value>(items.size());
        for (size_t i = 0; i < items.size(); ++i) values[i] = Codec<T>::encode(doc, items[i]);
        return makeList(doc, list(), values);
    }
    static bool decode(const Value& v, std::vector<T>& out, std::string& why, DecodeState& state) {
        std::span<const Value> items;
        if (!readList(v, items, why)) {
            why = "not a List (" + why + ")";
            return false;
        }
        std::vector<T> read;
        read.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            T item{};
            if (!items[i].isNull() && !Codec<T>::decode(items[i], item, why, state)) {
                why = "a List whose item " + std::to_string(i) + " is " + why;
                return false;
            }
            read.push_back(std::move(item));
        }
        out = std::move(read);
        return true;
    }
};

// A map that keeps insertion order, stored as Dictionary<K, V>: M has key_type, mapped_type,
// iteration over (key, value) pairs, clear() and insert(key, value) -> bool (false for a key
// already present).
template <class M>
concept OrderedMapLike = requires(M m, typename M::key_type k, typename M::mapped_type v) {
    { m.insert(k, v) } -> std::same_as<bool>;
    m.clear();
    m.size();
};

template <class K>
std::string comparerFor() {
    if constexpr (std::is_enum_v<K>) {
        return enumEqualityComparer(Codec<K>::qualifiedName());
    } else {
        return genericEqualityComparer(Codec<K>::qualifiedName());
    }
}

template <class K>
std::string keyText(const K& key) {
    if constexpr (std::is_enum_v<K>) {
        return Codec<K>::show(key);
    } else if constexpr (std::is_same_v<K, std::string>) {
        return "'" + key + "'";
    } else {
        return std::to_string(key);
    }
}

// Entries that cannot be read (a key or value of another type, a null, an unknown enum value, a
// key stored twice) are left out and reported, and the others kept: one bad entry must not cost
// the player the rest.
template <OrderedMapLike M>
struct Codec<M> {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static const DictionaryType& dictionary() {
        static const DictionaryType type(std::string(Codec<K>::qualifiedName()), std::string(Codec<V>::qualifiedName()),
                                         Codec<K>::type(), Codec<V>::type(), comparerFor<K>());
        return type;
    }
    static TypeInfo type() { return TypeInfo::systemClass(dictionary().className()); }
    static Value encode(Document& doc, const M& map) {
        std::span<std::pair<Value, Value>> pairs = doc.arena().make<std::pair<Value, Value>>(map.size());
        size_t i = 0;
        for (const auto& [key, value] : map) pairs[i++] = {Codec<K>::encode(doc, key), Codec<V>::encode(doc, value)};
        return makeDictionary(doc, dictionary(), pairs);
    }
    static bool decode(const Value& v, M& out, std::string& why, DecodeState& state) {
        std::vector<DictionaryEntry> entries;
        if (!readDictionary(v, entries, why)) {
            why = "not a Dictionary (" + why + ")";
            return false;
        }
        M read;
        for (size_t i = 0; i < entries.size(); ++i) {
            const DictionaryEntry& e = entries[i];
            const auto at = [i] { return "entry " + std::to_string(i); };
            if (!e.pair) {
                state.drop(at() + " is " + describe(e.slot) + ", not a key and value");
                continue;
            }
            K key{};
            V value{};
            std::string problem;
            if (!Codec<K>::decode(e.key, key, problem, state)) {
                state.drop(at() + " has a key of " + problem);
                continue;
            }
            if (!Codec<V>::decode(e.value, value, problem, state)) {
                state.drop(at() + " has a value of " + problem);
                continue;
            }
            if (!read.insert(key, value)) state.drop(at() + " holds the key " + keyText(key) + " again");
        }
        out = std::move(read);
        return true;
    }
};

// One member of a record: its stored name (a constant) and the field it comes from.
template <class T, class F>
struct Field {
    std::string_view name;
    F T::*field;
};

template <class T, class F>
constexpr Field<T, F> field(std::string_view name, F T::*member) {
    return {name, member};
}

// The record class T as it is stored: a top-level object of one class with its members in order.
template <class T>
class Record {
public:
    // className may carry generic arguments ("KVStore`2[[...],[...]]"); both names must outlive
    // the record (constants, or strings the caller keeps for good).
    template <class... F>
    Record(std::string_view className, std::string_view library, Field<T, F>... fields)
        : className_(className), base_(baseName(className)), library_(library) {
        (member(fields.name, fields.field), ...);
        options_.memberTypes = [this](std::string_view name, std::span<const std::string_view> names) {
            return memberTypesFor(name, names);
        };
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    std::string_view className() const { return className_; }

    // The graph of a record, as BinaryFormatter builds it for the class.
    Document document(const T& record) const {
        Document doc;
        build(doc, record);
        return doc;
    }

    // Appends the stored form. Throws std::invalid_argument for a value the format cannot hold.
    void write(const T& record, std::vector<uint8_t>& out) const {
        alignas(std::max_align_t) std::byte scratch[kScratch];
        Document doc(scratch);
        build(doc, record);
        nrbf::write(doc, out);
    }

    // Reads a stored form into record; on failure the record is left as it was and report.error
    // says why.
    bool read(std::span<const uint8_t> bytes, T& record, DecodeReport& report) const {
        alignas(std::max_align_t) std::byte scratch[kScratch];
        Document doc(scratch);
        report.error = readInto(doc, bytes, options_);
        if (!report.error.empty()) return false;
        return fromValue(doc.root, record, report, kTextBase + kTextPerByte * bytes.size());
    }

    // The record from a decoded graph: its root must be an object of this class (of any library,
    // so files of other builds still load) with every declared member.
    bool fromValue(const Value& root, T& record, DecodeReport& report, size_t textBudget = SIZE_MAX) const {
        const ClassObject* o = root.asObject();
        const std::string_view base = base_;
        if (o == nullptr || (o->className != className_ && baseName(o->className) != base)) {
            report.error = "expected a " + std::string(base) + " record, found " + describe(root);
            return false;
        }
        if (o->className != className_ && genericArguments(o->className) != genericArguments(className_)) {
            // Same class, other type arguments (a KVStore of other types).
            report.error = "expected a " + std::string(className_) + " record, found " + std::string(o->className);
            return false;
        }
        T read{};
        DecodeState state;
        state.textLeft = textBudget;
        for (const Member& m : members_) {
            const Value* v = o->find(m.name);
            if (v == nullptr) {
                report.error = std::string(base) + " record has no member '" + std::string(m.name) + "'";
                return false;
            }
            std::string why;
            const size_t said = state.dropped.size();
            if (!m.decode(*v, read, why, state, m)) {
                report.error = std::string(base) + " member '" + std::string(m.name) + "' is " + why;
                return false;
            }
            for (size_t i = said; i < state.dropped.size(); ++i) {
                state.dropped[i] = std::string(base) + " member '" + std::string(m.name) + "' " + state.dropped[i];
            }
        }
        record = std::move(read);
        report.dropped = std::move(state.dropped);
        report.droppedCount = state.droppedCount;
        return true;
    }

    // Reader options that know this record's member types, for streams written without them.
    const ReaderOptions& readerOptions() const { return options_; }

private:
    // The texts a record may take out of a stream of n bytes: kTextBase + kTextPerByte * n.
    static constexpr size_t kTextBase = 64u << 10;
    static constexpr size_t kTextPerByte = 16;
    // A save record's graph and stream fit in this; larger ones go on to the heap.
    static constexpr size_t kScratch = 2048;

    void build(Document& doc, const T& record) const {
        ClassObject* o = doc.makeObject(className_, library_, members_.size());
        o->memberTypes = types_;
        for (size_t i = 0; i < members_.size(); ++i) {
            o->members[i] = {members_[i].name, members_[i].encode(doc, record, members_[i])};
        }
        doc.root = Value::object(o);
    }

    // A member's field, kept as bytes so members of every type sit in one list and are reached by
    // plain function pointers.
    struct Member {
        std::string_view name;
        Value (*encode)(Document&, const T&, const Member&);
        bool (*decode)(const Value&, T&, std::string&, DecodeState&, const Member&);
        alignas(std::max_align_t) unsigned char field[16];
    };

    template <class F>
    static F T::*fieldOf(const Member& m) {
        F T::*field;
        std::memcpy(&field, m.field, sizeof field);
        return field;
    }

    template <class F>
    void member(std::string_view name, F T::*field) {
        static_assert(sizeof field <= sizeof(Member::field));
        Member m{};
        m.name = name;
        std::memcpy(m.field, &field, sizeof field);
        m.encode = [](Document& doc, const T& record, const Member& self) {
            return Codec<F>::encode(doc, record.*fieldOf<F>(self));
        };
        m.decode = [](const Value& v, T& record, std::string& why, DecodeState& state, const Member& self) {
            return Codec<F>::decode(v, record.*fieldOf<F>(self), why, state);
        };
        members_.push_back(m);
        types_.push_back(Codec<F>::type());
    }

    std::span<const TypeInfo> memberTypesFor(std::string_view name, std::span<const std::string_view> names) const {
        if (baseName(name) != base_ || names.size() != members_.size()) return {};
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] != members_[i].name) return {};
        }
        return types_;
    }

    std::string_view className_;
    std::string_view base_;  // without generic arguments
    std::string_view library_;
    std::vector<Member> members_;
    std::vector<TypeInfo> types_;
    ReaderOptions options_;
};

}  // namespace nrbf
