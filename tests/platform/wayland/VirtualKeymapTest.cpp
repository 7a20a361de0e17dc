// The virtual keyboard's keymap, with xkbcommon and the system's XKB data, no compositor: which key
// and level types a keysym, and how characters outside the layout get spare keys.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <string>

#include "events/LogCapture.h"
#include "platform/wayland/VirtualKeymap.h"

namespace quorvia {
namespace {

using Stroke = VirtualKeymap::Stroke;

// One keysym and the stroke that find must give for it on a fresh keymap; an empty expected means
// the layout has no key for it.
struct KeyRow {
    const char* name;
    std::uint32_t keysym;
    // Shift is part of the stroke: a and A share key 30 and differ only in the flag.
    std::optional<Stroke> expected;  // evdev codes
};

class VirtualKeymapTest : public ::testing::TestWithParam<KeyRow> {};

// Each row gets its own keymap and calls only find, so no earlier strokeFor can have bound a spare
// that would make the last two rows succeed.
TEST_P(VirtualKeymapTest, FindsTheKeyAndLevelOfTheUsLayout) {
    const std::unique_ptr<VirtualKeymap> keymap = VirtualKeymap::create();
    ASSERT_NE(keymap, nullptr);
    EXPECT_EQ(keymap->find(GetParam().keysym), GetParam().expected);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits or underscores. The emoji's keysym is 0x01000000 plus its code point, U+1F600.
INSTANTIATE_TEST_SUITE_P(Keys, VirtualKeymapTest,
                         ::testing::Values(KeyRow{"lowerCase", XKB_KEY_a, Stroke{30, false}},
                                           KeyRow{"upperCaseTakesShift", XKB_KEY_A, Stroke{30, true}},
                                           KeyRow{"symbolOnADigit", XKB_KEY_exclam, Stroke{2, true}},
                                           KeyRow{"control", XKB_KEY_Control_L, Stroke{29, false}},
                                           KeyRow{"super", XKB_KEY_Super_L, Stroke{125, false}},
                                           KeyRow{"arrow", XKB_KEY_Right, Stroke{106, false}},
                                           KeyRow{"backSpace", XKB_KEY_BackSpace, Stroke{14, false}},
                                           KeyRow{"outsideTheLayout", XKB_KEY_eacute, std::nullopt},
                                           KeyRow{"emoji", 0x0101F600, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualKeymapSpares, BindsACharacterOutsideTheLayoutOnceAndKeepsIt) {
    const std::unique_ptr<VirtualKeymap> keymap = VirtualKeymap::create();
    ASSERT_NE(keymap, nullptr);
    bool changed = false;
    const std::optional<Stroke> accented = keymap->strokeFor(XKB_KEY_eacute, changed);
    ASSERT_TRUE(accented);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(accented->shift);
    // The compositor reads the text: it carries the binding, on a key the layout leaves empty.
    EXPECT_NE(keymap->text().find("eacute"), std::string::npos);
    EXPECT_GT(accented->key, 100u);
    // XKB keycodes are evdev codes plus 8 and X stops at 255, so the evdev code may be at most
    // 247.
    EXPECT_LE(accented->key + 8, 255u);  // X clients of Xwayland read it too
    EXPECT_EQ(keymap->find(XKB_KEY_eacute), accented);
    // The flag is still true from the first call, so this also shows that strokeFor clears it when
    // the binding already exists.
    EXPECT_EQ(keymap->strokeFor(XKB_KEY_eacute, changed), accented);
    EXPECT_FALSE(changed);
    // A layout character never takes a spare.
    EXPECT_EQ(keymap->strokeFor(XKB_KEY_b, changed), (Stroke{48, false}));
    EXPECT_FALSE(changed);
}

TEST(VirtualKeymapSpares, TheOldestBindingMakesRoomWhenEverySpareIsTaken) {
    const std::unique_ptr<VirtualKeymap> keymap = VirtualKeymap::create();
    ASSERT_NE(keymap, nullptr);
    bool changed = false;
    const std::uint32_t first = 0x01000100;  // U+0100 onwards: Latin Extended-A, none in the US layout
    // Fills every spare with a different character, in order, which makes first the oldest
    // binding.
    for (std::uint32_t i = 0; i < VirtualKeymap::maxSpares; ++i) ASSERT_TRUE(keymap->strokeFor(first + i, changed));
    for (std::uint32_t i = 0; i < VirtualKeymap::maxSpares; ++i) EXPECT_TRUE(keymap->find(first + i)) << i;

    const std::optional<Stroke> next = keymap->strokeFor(first + VirtualKeymap::maxSpares, changed);
    ASSERT_TRUE(next);
    // Asked through find, since strokeFor would bind the character again and push out another.
    EXPECT_EQ(keymap->find(first), std::nullopt);
    EXPECT_EQ(keymap->find(first + 1), keymap->strokeFor(first + 1, changed));
    // Had first + 1 been pushed out as well, strokeFor would have bound it anew and set the flag,
    // which the comparison above could miss.
    EXPECT_FALSE(changed);
    EXPECT_EQ(keymap->find(first + VirtualKeymap::maxSpares), next);
}

TEST(VirtualKeymapSpares, AnInvalidKeysymIsSkippedWithOneLogLine) {
    test::LogCapture log;
    const std::unique_ptr<VirtualKeymap> keymap = VirtualKeymap::create();
    ASSERT_NE(keymap, nullptr);
    // Starts true so that the check below proves a failed call writes false rather than leaving
    // the flag alone.
    bool changed = true;
    EXPECT_EQ(keymap->strokeFor(XKB_KEY_NoSymbol, changed), std::nullopt);
    // The repeat must fail the same way without adding a second log line.
    EXPECT_EQ(keymap->strokeFor(XKB_KEY_NoSymbol, changed), std::nullopt);
    EXPECT_FALSE(changed);
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace quorvia
