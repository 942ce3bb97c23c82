#pragma once
// UTF-8 text helpers of the dataset layer: characters are counted, never cut in half.
#include <cstddef>
#include <string>
#include <string_view>

namespace db {

// Appends one code point as UTF-8.
void AppendUtf8(char32_t codePoint, std::string& out);
// Number of characters (code points) in UTF-8 text.
size_t Utf8Length(std::string_view text);
// Bytes of the first maxChars characters of the text.
size_t Utf8PrefixBytes(std::string_view text, size_t maxChars);
// The first maxChars characters of the text.
std::string Utf8CutToChars(std::string_view text, size_t maxChars);
// The longest prefix of at most maxBytes bytes that ends on a character boundary.
std::string Utf8CutToBytes(std::string_view text, size_t maxBytes);
// Drops a character left incomplete at the end of text (by a fixed-size buffer that cut it).
std::string DropPartialCharacter(std::string text);
// Text from outside (a driver's message) as valid UTF-8: a character left incomplete at the
// end is dropped, and every other byte that starts no valid sequence becomes U+FFFD.
std::string ValidUtf8(const std::string& text);
// Surrogate pairs join into one character; a lone surrogate is written as it is.
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);
// Upper case of every character (ASCII, Latin-1 and Latin Extended-A letters, then the C
// library's wide mapping), independent of the process locale.
std::string Utf8UpperCase(std::string_view text);
// The text without trailing blanks.
std::string TrimRightSpaces(std::string_view text);
// The text without leading and trailing blanks, tabs and line breaks.
std::string_view TrimWhiteSpace(std::string_view text);
// Names of fields and parameters compare without regard to ASCII case.
bool SameName(std::string_view a, std::string_view b);

}  // namespace db
