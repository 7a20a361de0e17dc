#include "settings/Config.h"

#include <nlohmann/json.hpp>

namespace quorvia {

Config Config::withoutCalibration() const { return *this; }
Config Config::resetKeepingCalibration() const { return *this; }
std::filesystem::path Config::url() { return {}; }
Config Config::load(bool save) { return load(save, url()); }
Config Config::load(bool, const std::filesystem::path&) { return {}; }
bool Config::save() const { return save(url()); }
bool Config::save(const std::filesystem::path&) const { return false; }
nlohmann::json Config::toJson() const { return nlohmann::json::object(); }
std::optional<Config> Config::fromJson(const nlohmann::json&) { return std::nullopt; }
std::string Config::encoded() const { return toJson().dump(2) + "\n"; }

}  // namespace quorvia
