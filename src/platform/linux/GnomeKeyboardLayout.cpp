#include "platform/linux/GnomeKeyboardLayout.h"

#include <gio/gio.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

#include "settings/Log.h"

namespace quorvia {

namespace {

constexpr const char* schemaId = "org.gnome.desktop.input-sources";

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const {
        if (p != nullptr) Free(p);
    }
};
void unrefVariant(GVariant* v) { g_variant_unref(v); }
void unrefObject(GSettings* s) { g_object_unref(s); }
using Variant = std::unique_ptr<GVariant, Deleter<GVariant, unrefVariant>>;
using Settings = std::unique_ptr<GSettings, Deleter<GSettings, unrefObject>>;
using Context = std::unique_ptr<xkb_context, Deleter<xkb_context, xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap, xkb_keymap_unref>>;

// The first XKB source of an a(ss) list of input sources, or nothing.
std::string firstXkbSource(GVariant* sources) {
    if (sources == nullptr || !g_variant_is_of_type(sources, G_VARIANT_TYPE("a(ss)"))) return {};
    GVariantIter it;
    g_variant_iter_init(&it, sources);
    const gchar* type = nullptr;
    const gchar* id = nullptr;
    while (g_variant_iter_next(&it, "(&s&s)", &type, &id)) {
        if (std::string_view(type) == "xkb" && id != nullptr && *id != '\0') return id;
    }
    return {};
}

}  // namespace

std::string GnomeKeyboardLayout::active() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // GSettings ends the process when asked for a schema that is not installed.
    GSettingsSchema* schema = source != nullptr ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (schema == nullptr) return "us";
    const Settings settings(g_settings_new_full(schema, nullptr, nullptr));
    g_settings_schema_unref(schema);
    for (const char* key : {"mru-sources", "sources"}) {
        const Variant value(g_settings_get_value(settings.get(), key));
        std::string layout = firstXkbSource(value.get());
        if (!layout.empty()) return layout;
    }
    return "us";
}

std::unordered_set<std::uint32_t> GnomeKeyboardLayout::keysymsOf(std::string_view layout) {
    std::unordered_set<std::uint32_t> keysyms;
    const std::string id(layout);
    const std::size_t plus = id.find('+');
    const std::string name = id.substr(0, plus);
    const std::string variant = plus == std::string::npos ? std::string() : id.substr(plus + 1);
    const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) return keysyms;
    xkb_rule_names names{};
    names.layout = name.c_str();
    names.variant = variant.c_str();
    const Keymap keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return keysyms;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap.get()); code <= xkb_keymap_max_keycode(keymap.get());
         ++code) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap.get(), code, 0);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap.get(), code, 0, level, &syms);
            for (int i = 0; i < count; ++i) keysyms.insert(syms[i]);
        }
    }
    return keysyms;
}

bool GnomeKeyboardLayout::has(std::uint32_t keysym) {
    // Read again each time: the user may switch sources while we run, and only shortcuts ask.
    std::string layout = active();
    if (layout != layout_) {
        keysyms_ = keysymsOf(layout);
        if (keysyms_.empty()) log("cannot read the keyboard layout " + layout + "; shortcuts go by keysym");
        layout_ = std::move(layout);
    }
    return keysyms_.empty() || keysyms_.contains(keysym);
}

}  // namespace quorvia
