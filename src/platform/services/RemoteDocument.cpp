#include "platform/services/RemoteDocument.h"

#include <optional>

#include <nlohmann/json.hpp>

namespace services {
namespace {

constexpr int kMaxDepth = 16;
// A document may carry this many numbers beyond a double's range before it is refused: each
// costs one more reading of the document.
constexpr int kMaxOutOfRange = 16;

// Keeps the top level's scalar values; counts depth so a deeply nested document is refused.
class Reader : public nlohmann::json_sax<nlohmann::json> {
public:
    RemoteConfigValues::Map values;
    std::string error;

    bool null() override { return scalar(std::nullopt); }
    bool boolean(bool v) override { return scalar(v ? "true" : "false"); }
    bool number_integer(number_integer_t v) override { return scalar(std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(std::to_string(v)); }
    bool number_float(number_float_t, const string_t& raw) override { return scalar(raw); }
    bool string(string_t& v) override { return scalar(v); }
    bool binary(binary_t&) override { return scalar(std::nullopt); }
    bool start_object(std::size_t) override {
        if (depth_ == 0) sawObject_ = true;
        return open();
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) {
            error = "the document is not a JSON object";
            return false;
        }
        return open();
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (depth_ == 1) key_ = k;
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) override {
        // The parser stops at a number too large for a double (1e400) though it is valid JSON;
        // the caller reads the document again with that number as text, which no setting takes.
        if (e.id == 406) {
            outOfRangeEnd = position;
            outOfRangeToken = token;
        }
        errorAt = position;
        error = "the document is not valid JSON";
        return false;
    }

    bool sawObject() const { return sawObject_; }

    std::optional<std::size_t> errorAt;
    std::size_t outOfRangeEnd = 0;
    std::string outOfRangeToken;

private:
    bool scalar(std::optional<std::string> v) {
        if (depth_ == 0) {
            error = "the document is not a JSON object";
            return false;
        }
        if (depth_ == 1 && v) values.insert_or_assign(key_, std::move(*v));
        return true;
    }
    bool open() {
        if (++depth_ > kMaxDepth) {
            error = "the document nests deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    bool sawObject_ = false;
    std::string key_;
};

}  // namespace

std::optional<RemoteConfigValues::Map> parseRemoteDocument(std::string_view text, std::string& error) {
    std::string quoted;  // the document with its out-of-range numbers turned into text
    std::string_view doc = text;
    for (int retries = 0;; ++retries) {
        Reader reader;
        const bool ok = nlohmann::json::sax_parse(doc.begin(), doc.end(), &reader);
        if (ok && reader.sawObject()) return std::move(reader.values);
        const std::string& token = reader.outOfRangeToken;
        const std::size_t end = reader.outOfRangeEnd;
        if (!ok && !token.empty() && retries < kMaxOutOfRange && end >= token.size() && end <= doc.size() &&
            doc.substr(end - token.size(), token.size()) == token) {
            quoted = std::string(doc.substr(0, end - token.size())) + '"' + token + '"' + std::string(doc.substr(end));
            doc = quoted;
            continue;
        }
        if (!token.empty() && retries >= kMaxOutOfRange) {
            error =
                "the document holds more than " + std::to_string(kMaxOutOfRange) + " numbers beyond a double's range";
            return std::nullopt;
        }
        error = reader.error.empty() ? "the document is not a JSON object" : reader.error;
        // Every number turned into text lies before the fault and added its two quotes.
        if (reader.errorAt)
            error += " (at byte " + std::to_string(*reader.errorAt - 2 * static_cast<std::size_t>(retries)) + ")";
        return std::nullopt;
    }
}

}  // namespace services
