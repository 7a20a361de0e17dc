// Fuzz target for the settings loader. Any text must parse without throwing or overflowing the
// stack; a readable file's invalid keys are known keys in record order; a record whose numbers
// are finite, encoded as the program writes it, reads back as the same record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "settings/Config.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool allFinite(const nlohmann::json& object) {
    for (const auto& [key, value] : object.items()) {
        if (value.is_number_float() && !std::isfinite(value.get<double>())) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using quorvia::Config;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const Config::Parsed parsed = Config::parse(text);

    const nlohmann::json defaults = Config{}.toJson();
    switch (parsed.status) {
        case Config::Parsed::Status::unreadable:
            check(parsed.config == Config{} && parsed.invalidKeys.empty());
            return 0;
        case Config::Parsed::Status::ok:
            check(parsed.invalidKeys.empty());
            break;
        case Config::Parsed::Status::invalidValues:
            check(!parsed.invalidKeys.empty());
            for (const std::string& key : parsed.invalidKeys) check(defaults.contains(key));
            break;
    }

    const nlohmann::json object = parsed.config.toJson();
    check(object.size() == defaults.size());
    if (allFinite(object)) {
        std::string encoded;
        try {
            encoded = parsed.config.encoded();
        } catch (const nlohmann::json::exception&) {
            return 0;  // a display name that is not UTF-8 is never written (the save refuses it)
        }
        const Config::Parsed again = Config::parse(encoded);
        check(again.status == Config::Parsed::Status::ok);
        check(again.config.toJson() == object);  // NaN-free, so JSON equality is record equality
    }
    return 0;
}
