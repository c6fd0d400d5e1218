/*
 * Describes primitive type codes and takes generic type names apart or puts them together. Two
 * switches map a primitive to its name and its wire size. genericName writes the bracketed form
 * that genericArguments reads back, while baseName yields the part in front of it. The parsing
 * functions return views into the string they are given, so that string must outlive the results.
 */
#include "platform/nrbf/NrbfTypes.h"

namespace nrbf {

// Code 4 lies inside the range but has no PrimitiveType, and 0 is None, so both are refused before
// a raw byte is cast.
bool isValidPrimitive(uint8_t code) { return code >= 1 && code <= 16 && code != 4; }

std::string_view primitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
            return "Boolean";
        case PrimitiveType::Byte:
            return "Byte";
        case PrimitiveType::Char:
            return "Char";
        case PrimitiveType::Decimal:
            return "Decimal";
        case PrimitiveType::Double:
            return "Double";
        case PrimitiveType::Int16:
            return "Int16";
        case PrimitiveType::Int32:
            return "Int32";
        case PrimitiveType::Int64:
            return "Int64";
        case PrimitiveType::SByte:
            return "SByte";
        case PrimitiveType::Single:
            return "Single";
        case PrimitiveType::TimeSpan:
            return "TimeSpan";
        case PrimitiveType::DateTime:
            return "DateTime";
        case PrimitiveType::UInt16:
            return "UInt16";
        case PrimitiveType::UInt32:
            return "UInt32";
        case PrimitiveType::UInt64:
            return "UInt64";
        case PrimitiveType::None:
            break;
    }
    return "none";
}

int primitiveSize(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return 8;
        // None shares the 0 of Char and Decimal, so 0 means "no fixed size", not "takes no bytes".
        case PrimitiveType::Char:
        case PrimitiveType::Decimal:
        case PrimitiveType::None:
            break;
    }
    return 0;
}

std::string qualified(std::string_view typeName, std::string_view library) {
    std::string out(typeName);
    out += ", ";
    out += library;
    return out;
}

// Each argument gets its own brackets because a qualified name contains commas itself. An empty
// list gives "`0[]", in which genericArguments finds no "[[" and so no arguments.
std::string genericName(std::string_view base, std::initializer_list<std::string_view> qualifiedArgs) {
    std::string out(base);
    out += '`';
    out += std::to_string(qualifiedArgs.size());
    out += '[';
    bool first = true;
    for (std::string_view arg : qualifiedArgs) {
        if (!first) out += ',';
        first = false;
        out += '[';
        out += arg;
        out += ']';
    }
    out += ']';
    return out;
}

std::string_view baseName(std::string_view className) {
    const size_t tick = className.find('`');
    return tick == std::string_view::npos ? className : className.substr(0, tick);
}

std::vector<std::string_view> genericArguments(std::string_view className) {
    std::vector<std::string_view> args;
    const size_t open = className.find("[[");
    if (open == std::string_view::npos) return args;
    // Walk the bracket nesting so that arguments which are generic themselves stay whole.
    int depth = 0;
    size_t start = 0;
    // Starts on the second bracket of "[[", so depth 1 means inside one argument and the list's
    // own bracket isn't counted.
    for (size_t i = open + 1; i < className.size(); ++i) {
        const char c = className[i];
        if (c == '[') {
            if (++depth == 1) start = i + 1;
        } else if (c == ']') {
            if (depth-- == 1) {
                const std::string_view arg = className.substr(start, i - start);
                // Cuts the assembly at the first comma outside nested brackets: "A`1[[B, x]], y"
                // gives "A`1[[B, x]]", since the comma after B is at nest 2.
                size_t end = 0;
                int nest = 0;
                while (end < arg.size() && !(arg[end] == ',' && nest == 0)) {
                    if (arg[end] == '[') ++nest;
                    if (arg[end] == ']') --nest;
                    ++end;
                }
                args.push_back(arg.substr(0, end));
            }
            // The list's closing bracket takes depth to -1; whatever follows it, such as an
            // assembly name, is not read.
            if (depth < 0) break;
        }
    }
    return args;
}

}  // namespace nrbf
