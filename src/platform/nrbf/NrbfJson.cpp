/*
 * Turns a graph of values into JSON by walking it recursively. The walk enters at show, which
 * charges each value to the budgets and hands objects and arrays to helpers that call show again
 * one level deeper. Two things bound the walk: the set of nodes on the current path stops cycles,
 * and the count and byte budgets stop graphs that share nodes heavily. Once a budget is spent cut_
 * is set, and the loops end early with what they have.
 */
#include "platform/nrbf/NrbfJson.h"

#include <unordered_set>

#include "platform/nrbf/NrbfCollections.h"

namespace nrbf {
namespace {

using nlohmann::ordered_json;

// Serves one walk: the budgets and the cut mark are never reset. It keeps a reference to the
// options, which must outlive it.
class Shower {
public:
    explicit Shower(const JsonOptions& options) : options_(options) {}

    bool cut() const { return cut_; }

    ordered_json show(const Value& v, int depth) {
        // Too deep shows as null without setting cut_, so the siblings are still shown. The root
        // is depth 0, so a maxDepth of 64 allows 65 levels.
        if (depth > options_.maxDepth) return nullptr;
        // Each value costs 4 bytes whatever its kind; text is charged on top of that.
        if (++shown_ > options_.maxValues || !spend(4)) {
            cut_ = true;
            return nullptr;
        }
        switch (v.kind()) {
            case Value::Kind::Null:
                return nullptr;
            case Value::Kind::String: {
                const std::string_view text = *v.asString();
                if (!spend(text.size())) {
                    cut_ = true;
                    return nullptr;
                }
                return std::string(text);
            }
            case Value::Kind::Primitive:
                return primitive(v);
            case Value::Kind::Object:
                return guarded(v.asObject(), [&] { return object(v, depth); });
            case Value::Kind::Array:
                return guarded(v.asArray(), [&] { return array(*v.asArray(), depth); });
        }
        return nullptr;
    }

private:
    // About the bytes a value adds to the dump: its text, quotes and separators.
    bool spend(size_t bytes) {
        // used_ never exceeds maxBytes, so the subtraction cannot wrap, while adding first could.
        // With 8 of 10 bytes used a charge of 4 is refused, and the budget then counts as fully
        // spent.
        if (bytes > options_.maxBytes - used_) {
            used_ = options_.maxBytes;
            return false;
        }
        used_ += bytes;
        return true;
    }

    // The node is on the path only while f runs. An object shared by two members is therefore
    // shown twice, and only a reference to one of its own ancestors becomes null.
    template <class F>
    ordered_json guarded(const void* node, F&& f) {
        if (!path_.insert(node).second) return nullptr;  // a cycle back into what is being shown
        ordered_json out = f();
        path_.erase(node);
        return out;
    }

    static ordered_json primitive(const Value& v) {
        switch (v.primitiveType()) {
            case PrimitiveType::Boolean:
                return *v.asBool();
            case PrimitiveType::Char: {
                std::string text;
                appendUtf8(text, static_cast<uint32_t>(*v.asSigned()));
                return text;
            }
            case PrimitiveType::Decimal:
                return std::string(*v.asString());
            case PrimitiveType::DateTime:
                return *v.asSigned() & 0x3fffffffffffffffLL;  // the top bits are the kind
            case PrimitiveType::Single:
            case PrimitiveType::Double:
                return *v.asDouble();
            default:
                break;
        }
        // Integers and TimeSpan come here.
        if (auto s = v.asSigned()) return *s;
        if (auto u = v.asUnsigned()) return *u;
        return nullptr;
    }

    // JSON keys must be strings, so a key of another kind is shown and then dumped as compact
    // text: the Int32 5 becomes "5".
    std::string keyText(const Value& key, int depth) {
        if (key.isString()) {
            const std::string_view text = *key.asString();
            if (!spend(text.size())) {
                cut_ = true;
                return {};
            }
            return std::string(text);
        }
        const ordered_json shown = show(key, depth + 1);
        // The replace handler matters: by default dump throws on text that is not valid UTF-8.
        return shown.is_string() ? shown.get<std::string>()
                                 : shown.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }

    // A list or dictionary that its reader rejects is not an error here: the reason is ignored and
    // the object falls through to be shown member by member.
    ordered_json object(const Value& v, int depth) {
        const ClassObject& o = *v.asObject();
        const std::string_view base = baseName(o.className);
        std::string ignored;
        if (base == kListClass) {
            std::span<const Value> items;
            if (readList(v, items, ignored)) {
                ordered_json out = ordered_json::array();
                for (const Value& item : items) {
                    if (cut_) break;
                    out.push_back(show(item, depth + 1));
                }
                return out;
            }
        }
        if (base == kDictionaryClass) {
            std::vector<DictionaryEntry> entries;
            if (readDictionary(v, entries, ignored)) {
                ordered_json out = ordered_json::object();
                for (const DictionaryEntry& e : entries) {
                    if (cut_) break;
                    // Slots without a proper pair are skipped, and of two keys with the same text
                    // the later value wins. The right side of the assignment is evaluated first,
                    // so a value draws on the budget before its key.
                    if (e.pair) out[keyText(e.key, depth)] = show(e.value, depth + 1);
                }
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
        for (const Member& m : o.members) {
            if (cut_ || !spend(m.name.size())) {
                cut_ = true;
                break;
            }
            out[std::string(m.name)] = show(m.value, depth + 1);
        }
        return out;
    }

    // The index at is shared by all the nested calls, so the flat elements are handed out in order
    // across the dimensions.
    ordered_json array(const ArrayObject& a, int depth) {
        size_t at = 0;
        return dimension(a, 0, at, depth);
    }

    // Lengths {2, 3} give two rows, of elements 0 to 2 and 3 to 5. Only the last dimension takes
    // elements, and the nesting of dimensions does not count as depth.
    ordered_json dimension(const ArrayObject& a, size_t dim, size_t& at, int depth) {
        ordered_json out = ordered_json::array();
        const int32_t length = dim < a.lengths.size() ? a.lengths[dim] : 0;
        for (int32_t i = 0; i < length && at < a.elements.size() && !cut_; ++i) {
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
    size_t used_ = 0;
    bool cut_ = false;
};

}  // namespace

JsonView showJson(const Value& value, const JsonOptions& options) {
    Shower shower(options);
    JsonView view;
    view.value = shower.show(value, 0);
    // Read after show, which is what sets it.
    view.cut = shower.cut();
    return view;
}

nlohmann::ordered_json toJson(const Value& value, const JsonOptions& options) { return showJson(value, options).value; }

}  // namespace nrbf
