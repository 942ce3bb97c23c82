// Texts from drivers made valid UTF-8, without a database.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/db/TextUtils.h"

namespace {

// One case per driver text: the raw bytes, and what db::ValidUtf8 must turn them into.
struct TValidCase {
  const char* name;
  std::string text;
  std::string valid;
};

// The Unicode replacement character U+FFFD in UTF-8.
const std::string kReplacement = "\xef\xbf\xbd";

TEST(ValidUtf8, CutCharacterAtTheEndIsDroppedAndOtherBadBytesReplaced) {
  // Only an unfinished character at the very end is dropped, so "a\xf0\x9f\x8d" gives "a"; inside
  // the text each bad byte gets its own replacement, so the three-byte surrogate gives three
  // replacements before "!".
  for (const TValidCase& c :
       {TValidCase{"Empty", "", ""},
        TValidCase{"Valid", "P\xc3\xa3o \xe2\x82\xac \xf0\x9f\x8d\x9e",
                   "P\xc3\xa3o \xe2\x82\xac \xf0\x9f\x8d\x9e"},
        TValidCase{"CutTwoByteCharacter", "a\xc3\xa7\xc3", "a\xc3\xa7"},
        TValidCase{"CutFourByteCharacter", "a\xf0\x9f\x8d", "a"},
        TValidCase{"LoneContinuationByte", "a\xa7z", "a" + kReplacement + "z"},
        TValidCase{"Latin1Inside", "\xe9t\xe9s", kReplacement + "t" + kReplacement + "s"},
        TValidCase{"OverlongForm", "\xc0\x80", kReplacement + kReplacement},
        TValidCase{"Surrogate", "\xed\xa0\x80!", kReplacement + kReplacement + kReplacement + "!"},
        TValidCase{"BeyondUnicode", "\xf4\x90\x80\x80!",
                   kReplacement + kReplacement + kReplacement + kReplacement + "!"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(db::ValidUtf8(c.text), c.valid);
  }
}

}  // namespace
