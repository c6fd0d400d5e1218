#include "platform/services/RemoteDocument.h"

#include <nlohmann/json.hpp>

namespace services {
namespace {

constexpr int kMaxDepth = 16;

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
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        error = "the document is not valid JSON (at byte " + std::to_string(position) + ")";
        return false;
    }

    bool sawObject() const { return sawObject_; }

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
    Reader reader;
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &reader);
    if (!ok || !reader.sawObject()) {
        error = reader.error.empty() ? "the document is not a JSON object" : reader.error;
        return std::nullopt;
    }
    return std::move(reader.values);
}

}  // namespace services
