/*
 * Turns a decoded value tree into ordered JSON, walking it depth-first from the root. Objects and
 * arrays pass through guarded, so a cycle ends in null, and object tries the list, dictionary and
 * enum layouts before it falls back to plain members. One Shower serves one toJson call, because
 * the count of shown values and the set of open nodes run across the entire walk. What the limits
 * cut off becomes null in its place, and no error is reported.
 */
#include "platform/services/NrbfJson.h"

#include <unordered_set>

#include "platform/services/NrbfCollections.h"

namespace nrbf {
namespace {

using nlohmann::ordered_json;

class Shower {
public:
    explicit Shower(const JsonOptions& options) : options_(options) {}

    ordered_json show(const Value& v, int depth) {
        // Depth is tested first, so a value that is too deep uses none of the budget. With
        // maxValues 3, a list of five items spends one on itself, shows two items and gives null
        // for the other three.
        if (depth > options_.maxDepth || ++shown_ > options_.maxValues) return nullptr;
        switch (v.kind()) {
        case Value::Kind::Null: return nullptr;
        case Value::Kind::String: return *v.asString();
        case Value::Kind::Primitive: return primitive(v);
        case Value::Kind::Object: return guarded(v.asObject(), [&] { return object(v, depth); });
        case Value::Kind::Array: return guarded(v.asArray(), [&] { return array(*v.asArray(), depth); });
        }
        return nullptr;
    }

private:
    template <class F>
    ordered_json guarded(const void* node, F&& f) {
        // The path holds just the nodes now open, so an object referred to twice side by side is
        // shown in full both times.
        if (!path_.insert(node).second) return nullptr;  // a cycle back into what is being shown
        ordered_json out = f();
        path_.erase(node);
        return out;
    }

    static ordered_json primitive(const Value& v) {
        switch (v.primitiveType()) {
        case PrimitiveType::Boolean: return *v.asBool();
        case PrimitiveType::Char: {
            std::string text;
            appendUtf8(text, static_cast<uint32_t>(*v.asSigned()));
            return text;
        }
        case PrimitiveType::Decimal: return *v.asString();
        case PrimitiveType::DateTime: return *v.asSigned() & 0x3fffffffffffffffLL;  // the top bits are the kind
        case PrimitiveType::Single:
        case PrimitiveType::Double: return *v.asDouble();
        default: break;
        }
        if (auto s = v.asSigned()) return *s;
        if (auto u = v.asUnsigned()) return *u;
        return nullptr;
    }

    std::string keyText(const Value& key, int depth) {
        if (key.isString()) return *key.asString();
        const ordered_json shown = show(key, depth + 1);
        // A key that is not text becomes compact JSON, so an Int32 key 5 reads "5"; the replace
        // handler keeps dump from throwing on invalid UTF-8.
        return shown.is_string() ? shown.get<std::string>()
                                 : shown.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }

    ordered_json object(const Value& v, int depth) {
        const ClassObject& o = *v.asObject();
        const std::string_view base = baseName(o.className);
        std::string ignored;
        if (base == kListClass) {
            std::vector<Value> items;
            // An object with a list's class name but not its layout is shown by its members below.
            if (readList(v, items, ignored)) {
                ordered_json out = ordered_json::array();
                for (const Value& item : items) out.push_back(show(item, depth + 1));
                return out;
            }
        }
        if (base == kDictionaryClass) {
            std::vector<std::pair<Value, Value>> pairs;
            if (readDictionary(v, pairs, ignored)) {
                ordered_json out = ordered_json::object();
                // Two keys with the same text share one entry, which keeps the later value.
                for (const auto& [key, data] : pairs) out[keyText(key, depth)] = show(data, depth + 1);
                return out;
            }
        }
        if (const std::optional<int32_t> raw = enumValue(v)) {
            if (options_.enumName) {
                if (auto name = options_.enumName(o.className, *raw)) return *name;
            }
            return *raw;
        }
        ordered_json out = ordered_json::object();
        for (const Member& m : o.members) out[m.name] = show(m.value, depth + 1);
        return out;
    }

    ordered_json array(const ArrayObject& a, int depth) {
        size_t at = 0;
        return dimension(a, 0, at, depth);
    }

    ordered_json dimension(const ArrayObject& a, size_t dim, size_t& at, int depth) {
        ordered_json out = ordered_json::array();
        const int32_t length = dim < a.lengths.size() ? a.lengths[dim] : 0;
        for (int32_t i = 0; i < length && at < a.elements.size(); ++i) {
            // The rows share one cursor because the elements lie flat, last dimension fastest:
            // lengths 2 and 3 over six elements give two rows of three.
            if (dim + 1 < a.lengths.size()) {
                out.push_back(dimension(a, dim + 1, at, depth));
            } else {
                out.push_back(show(a.elements[at++], depth + 1));
            }
        }
        return out;
    }

    const JsonOptions& options_;
    std::unordered_set<const void*> path_;
    long shown_ = 0;
};

}  // namespace

nlohmann::ordered_json toJson(const Value& value, const JsonOptions& options) {
    return Shower(options).show(value, 0);
}

}  // namespace nrbf
