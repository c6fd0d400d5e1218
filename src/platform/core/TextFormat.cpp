/*
 * Turns floats and doubles into text and back, through the standard library where it has
 * floating-point conversions and through C functions otherwise. The public functions at the end
 * pick one side at compile time; the portable side is built either way. Portable reading checks
 * the shape of the text before converting it. Portable writing raises the precision until the
 * number reads back, then lays out the digits found.
 */
#include "platform/core/TextFormat.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine {

namespace portable {
namespace {

// Only `text` is lowered, so `word` must be given in lower case.
bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// What std::from_chars reads in its general format: -?(digits[.digits]|.digits)([eE][+-]?digits)?,
// inf, infinity, nan or nan(letters, digits and underscores). strtod would also take leading
// space, a plus sign and hexadecimal, which these texts must not mean.
bool decimalShape(std::string_view t) {
    if (!t.empty() && t.front() == '-') t.remove_prefix(1);
    if (equalsIgnoringCase(t, "inf") || equalsIgnoringCase(t, "infinity") || equalsIgnoringCase(t, "nan")) return true;
    // The size test keeps a bare "nan(" out, while "nan()" with nothing between the brackets
    // passes.
    if (t.size() > 4 && equalsIgnoringCase(t.substr(0, 4), "nan(") && t.back() == ')') {
        for (char c : t.substr(4, t.size() - 5))
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
        return true;
    }
    // `mantissa` counts digits on both sides of the point, so "5." and ".5" pass but "." does not.
    std::size_t i = 0, mantissa = 0;
    while (i < t.size() && digit(t[i])) ++i, ++mantissa;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && digit(t[i])) ++i, ++mantissa;
    }
    if (mantissa == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t exponentStart = i;
        while (i < t.size() && digit(t[i])) ++i;
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused whole.
        if (i == exponentStart) return false;
    }
    return i == t.size();
}

// A float is read by strtof, since going through double could round twice and give a neighbouring
// float.
template <class T>
T readBack(const char* text, char** end) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, end);
    else
        return std::strtod(text, end);
}

template <class T>
std::errc parse(std::string_view text, T& out) {
    if (!decimalShape(text)) return std::errc::invalid_argument;
    // strtod reads the C locale's decimal point, which the game never changes.
    const std::string copy(text);
    // The copy supplies the terminating null that strtod needs and a string_view may lack. errno
    // is cleared first because a successful call leaves an old value standing.
    char* end = nullptr;
    errno = 0;
    const T value = readBack<T>(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::errc::invalid_argument;
    // strtod says ERANGE for a subnormal result too, which std::from_chars reads; only a text
    // that overflows, or underflows to zero, is out of range.
    if (errno == ERANGE && (std::isinf(value) || value == 0)) return std::errc::result_out_of_range;
    out = value;
    return std::errc();
}

// Fixed notation unless scientific is shorter, from the shortest digits that read back as the
// value: the choice std::to_chars makes.
std::string layOut(bool negative, std::string digits, int exponent) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // The value is d.ddd times ten to the exponent, so the point belongs after digit exponent + 1:
    // "125" with exponent 1 gives 12.5, and "25" with exponent 3 is padded to 2500.
    const int n = static_cast<int>(digits.size());
    std::string fixed;
    if (exponent >= 0) {
        if (exponent + 1 >= n)
            fixed = digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
        else
            fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                    digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        // One zero fewer than the exponent's size follows the point: "5" with exponent -3 gives
        // 0.005.
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    std::string scientific = digits.substr(0, 1);
    if (n > 1) scientific += "." + digits.substr(1);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    scientific += exponent < 0 ? "e-" : "e+";
    // The exponent has at least two digits, which counts in the comparison of lengths below.
    if (magnitude < 10) scientific += '0';
    scientific += std::to_string(magnitude);
    // A tie goes to fixed: 10000 and 1e+04 are both five characters, so 10000 stays, while 100000
    // becomes 1e+05.
    const std::string& chosen = scientific.size() < fixed.size() ? scientific : fixed;
    return (negative ? "-" : "") + chosen;
}

template <class T>
std::string shortest(T value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Negative zero equals zero, so its sign has to be asked for separately.
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char buf[64];
    // With max_digits10 digits every finite value reads back exactly, so the loop ends with a text
    // that works.
    constexpr int kMostDigits = std::numeric_limits<T>::max_digits10;
    for (int precision = 1; precision <= kMostDigits; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
        // For 12.5 the tries are 1e+01, 1.2e+01 and 1.25e+01; the third reads back equal and ends
        // the loop. Reading back as T matters: 0.1f matches 1e-01 as a float but would not as a
        // double.
        if (readBack<T>(buf, nullptr) == value || precision == kMostDigits) break;
    }
    // buf is -?d(.d+)?e[+-]dd+
    const std::string_view text = buf;
    const bool negative = text.front() == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (digit(c)) digits += c;
    // atoi takes the sign and leading zeros after the e, so "e-05" gives -5.
    const int exponent = std::atoi(buf + e + 1);
    return layOut(negative, std::move(digits), exponent);
}

}  // namespace

std::string shortestText(float value) { return shortest(value); }
std::string shortestText(double value) { return shortest(value); }
std::errc parseDecimal(std::string_view text, float& out) { return parse(text, out); }
std::errc parseDecimal(std::string_view text, double& out) { return parse(text, out); }

}  // namespace portable

#if defined(__cpp_lib_to_chars)

namespace {

// Without a format or precision, std::to_chars itself picks the shortest text that reads back; the
// portable form answers if the buffer can't hold it.
template <class T>
std::string standardShortest(T value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : portable::shortestText(value);
}

template <class T>
std::errc standardParse(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    // Read into a local first, so that `out` keeps its old value on both failure paths.
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc()) return ec;
    // std::from_chars stops at the first character that doesn't fit and still reports success, so
    // "12abc" is caught only here.
    if (ptr != end) return std::errc::invalid_argument;
    out = value;
    return std::errc();
}

}  // namespace

std::string shortestText(float value) { return standardShortest(value); }
std::string shortestText(double value) { return standardShortest(value); }
std::errc parseDecimal(std::string_view text, float& out) { return standardParse(text, out); }
std::errc parseDecimal(std::string_view text, double& out) { return standardParse(text, out); }

#else

// Without the library's floating-point conversions the public functions are the portable ones.
std::string shortestText(float value) { return portable::shortestText(value); }
std::string shortestText(double value) { return portable::shortestText(value); }
std::errc parseDecimal(std::string_view text, float& out) { return portable::parseDecimal(text, out); }
std::errc parseDecimal(std::string_view text, double& out) { return portable::parseDecimal(text, out); }

#endif

}  // namespace engine
