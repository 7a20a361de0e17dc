/*
 * Checks case folding of UTF-8 text in two ways that do not lean on each other. A table of strings
 * goes through CaseFold::text and pins chosen foldings and the handling of malformed bytes. A
 * sweep over whole code point blocks compares CaseFold::codePoint with the C library's case
 * tables.
 */
#include "mapping/CaseFold.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <wctype.h>

#include <string>
#include <vector>

namespace quorvia {
namespace {

struct FoldRow {
    const char* name;
    std::string text;
    std::string folded;
};

TEST(CaseFoldTest, FoldsCapitalsOfLatinGreekAndCyrillicNames) {
    // One literal is written as "A\xff" "B" since B is a hex digit and would otherwise be read
    // into the escape.
    const std::vector<FoldRow> rows{
        {"ASCII", "DELL U2720Q", "dell u2720q"},
        {"Latin-1", "ÉCRAN TÀCTIL ÑØÞ", "écran tàctil ñøþ"},
        {"Latin Extended-A", "ŁÓDŹ ŐRSÉG ŠČŘ ĲŸ", "łódź őrség ščř ĳÿ"},
        {"long s and micro sign fold onto s and mu", "ſµ", "sμ"},
        {"Greek with accents", "ΟΘΌΝΗ ΆΈΉΊΎΏ", "οθόνη άέήίύώ"},
        {"final sigma folds onto sigma", "ΣΕΛΊΔΑς", "σελίδασ"},
        {"Greek symbol forms", "ϐϑϕϖϰϱϴϵ", "βθφπκρθε"},
        {"Cyrillic", "МОНИТОР ЁЂЅЯ", "монитор ёђѕя"},
        {"Cyrillic extended letters", "ѢҐӀӁӐԀ", "ѣґӏӂӑԁ"},
        {"small letters stay", "écran οθόνη монитор", "écran οθόνη монитор"},
        {"foldings that change length are left out", "Straße", "straße"},
        {"capital I with dot has no simple folding", "İ", "İ"},
        {"other scripts pass through", "モニター 27\"", "モニター 27\""},
        {"a stray byte passes through", "A\xff" "B", "a\xff" "b"},
        {"a cut-off sequence passes through", "X\xc3", "x\xc3"},
        {"an overlong A is not folded", "\xc1\x81", "\xc1\x81"},
        {"an encoded surrogate is not folded", "\xed\xa0\x80", "\xed\xa0\x80"},
    };
    for (const FoldRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CaseFold::text(row.text), row.folded);
    }
}

// An independent reading of the same Unicode data: for these blocks, the small letter of a code
// point's capital is its simple case folding, save the Turkish dotted and dotless i.
TEST(CaseFoldTest, AgreesWithTheCLibraryOverTheFoldedBlocks) {
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8 == locale_t{}) GTEST_SKIP() << "no C.UTF-8 locale";
    struct Block {
        char32_t first;
        char32_t last;
    };
    // U+0345 stands alone between the two blocks: its capital is U+0399, whose small letter is
    // U+03B9.
    for (const Block block : {Block{0x0000, 0x017F}, Block{0x0345, 0x0345}, Block{0x0370, 0x052F}}) {
        for (char32_t c = block.first; c <= block.last; ++c) {
            // The round trip below leads both to a plain i, while simple folding leaves them as
            // they are.
            if (c == 0x0130 || c == 0x0131) continue;
            // Going up first joins variants that a plain lowering would miss: final sigma U+03C2
            // becomes U+03A3, then U+03C3.
            const auto expected = static_cast<char32_t>(towlower_l(towupper_l(static_cast<wint_t>(c), utf8), utf8));
            EXPECT_EQ(CaseFold::codePoint(c), expected) << std::hex << "U+" << static_cast<unsigned>(c);
        }
    }
    freelocale(utf8);
}

}  // namespace
}  // namespace quorvia
