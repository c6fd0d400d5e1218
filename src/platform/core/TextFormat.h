#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace engine {

// Numbers as text, the same on every build. Some standard libraries (the web build's) lack the
// floating-point std::to_chars and std::from_chars; there the portable forms below stand in,
// with the same texts and the same answers.

// The shortest decimal text that reads back as the same number: 12.5, 0.1, 250, 1e+38. Fixed
// notation unless scientific is shorter; "inf", "-inf" and "nan" for the values that are not
// finite.
std::string shortestText(float value);
std::string shortestText(double value);

// Reads the whole of `text` as a decimal number, as std::from_chars does: an optional minus, no
// leading space or plus, no hexadecimal; "inf", "infinity" and "nan" in any case. Returns
// invalid_argument when the text is not wholly one number, result_out_of_range when it is beyond
// the type's range; `out` changes only on success.
std::errc parseDecimal(std::string_view text, float& out);
std::errc parseDecimal(std::string_view text, double& out);

// The portable forms themselves, which every build has so that tests can hold them to the
// standard library's answers.
namespace portable {
std::string shortestText(float value);
std::string shortestText(double value);
std::errc parseDecimal(std::string_view text, float& out);
std::errc parseDecimal(std::string_view text, double& out);
}  // namespace portable

}  // namespace engine
