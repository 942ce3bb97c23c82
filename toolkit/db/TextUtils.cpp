/*
 * UTF-8 helpers that walk text one character at a time with charLength. It reads a lead byte's
 * expected length but stops at the first byte that is not a continuation, or at the end, so every
 * step advances at least one byte and every loop ends. Counting, cutting and upper-casing all
 * share that step. ValidUtf8 uses the stricter sequenceLength instead and puts U+FFFD in place of
 * each byte that starts no valid sequence. The UTF-16 conversions join or split surrogate pairs,
 * while trimming and name comparison work byte by byte on ASCII only.
 */
#include "toolkit/db/TextUtils.h"

#include <cwctype>

namespace db {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte length of a character by its lead byte; a stray byte counts as one.
size_t expectedLength(unsigned char lead) {
  // Continuation bytes used as a lead also give 1, so a walk over them moves one byte at a time;
  // leads from 0xF5 up still count as 4, and only sequenceLength rejects them.
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Byte length of the character starting at text[pos], never past the end.
size_t charLength(std::string_view text, size_t pos) {
  const size_t len = expectedLength(static_cast<unsigned char>(text[pos]));
  size_t n = 1;
  // Example: "é" cut down to its lead 0xC3 at the end gives len 2, but n stays 1 because pos + 1
  // reaches the size.
  while (n < len && pos + n < text.size() &&
         isContinuation(static_cast<unsigned char>(text[pos + n])))
    ++n;
  return n;
}

char32_t decode(std::string_view text, size_t pos, size_t len) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (len == 1) return lead;
  // len comes from charLength, so the bytes after pos are continuations; 0x7F >> len keeps the
  // lead's payload bits, e.g. 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
  char32_t cp = lead & (0x7F >> len);
  for (size_t i = 1; i < len; ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  return cp;
}

char32_t upper(char32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 32;
  if (cp < 0x80) return cp;
  // Latin-1 small letters sit 0x20 above their capitals (0xE9 gives 0xC9); 0xF7 is the division
  // sign and has no capital.
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  if (cp == 0xFF) return 0x178;
  // Latin Extended-A pairs capital/small letters on even/odd code points, with a shift
  // in the range 0x139..0x148 and 0x179..0x17E.
  if ((cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177)) return cp & ~char32_t{1};
  // In these two runs the capital is odd, so an even small letter steps down one: 0x13A gives
  // 0x139.
  if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E))
    return (cp % 2 == 0) ? cp - 1 : cp;
  // Code points past these ranges go to the C library's wide mapping; one it does not map comes
  // back unchanged.
  const auto mapped = std::towupper(static_cast<wint_t>(cp));
  return static_cast<char32_t>(mapped);
}

// Length of the valid UTF-8 sequence at text[i]; 0 when none starts there (overlong forms,
// surrogates and code points beyond U+10FFFF included).
size_t sequenceLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  const size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  // A sequence cut off by the end is refused before any byte past the end is read.
  if (length == 0 || text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char second = length > 1 ? byte(i + 1) : 0;
  // The second byte rules out what the lead alone cannot: E0 below A0 is overlong, ED above 9F
  // encodes a surrogate, F0 below 90 is overlong, and F4 above 8F lies past U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

}  // namespace

// The form follows the code point's size: 0x20AC becomes E2 82 AC, and a lone surrogate from
// Utf16ToUtf8 takes the three-byte form.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Utf8Length(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); pos += charLength(text, pos)) ++count;
  return count;
}

size_t Utf8PrefixBytes(std::string_view text, size_t maxChars) {
  size_t pos = 0;
  for (size_t count = 0; pos < text.size() && count < maxChars; ++count)
    pos += charLength(text, pos);
  return pos;
}

std::string Utf8CutToChars(std::string_view text, size_t maxChars) {
  return std::string(text.substr(0, Utf8PrefixBytes(text, maxChars)));
}

std::string Utf8CutToBytes(std::string_view text, size_t maxBytes) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t len = charLength(text, pos);
    // A character that would cross maxBytes is left out whole: "aé" with maxBytes 2 gives "a",
    // since é takes bytes 1 and 2.
    if (pos + len > maxBytes) break;
    pos += len;
  }
  return std::string(text.substr(0, pos));
}

std::string Utf8UpperCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t len = charLength(text, pos);
    const auto lead = static_cast<unsigned char>(text[pos]);
    // A character is decoded only when it has all its bytes and starts with a real lead; a
    // truncated sequence or a lone continuation byte is copied unchanged.
    const bool wellFormed = len == expectedLength(lead) && (lead < 0x80 || lead >= 0xC0);
    if (wellFormed)
      AppendUtf8(upper(decode(text, pos, len)), out);
    else
      out.append(text.substr(pos, len));  // stray byte: kept as it is
    pos += len;
  }
  return out;
}

std::string DropPartialCharacter(std::string text) {
  size_t end = text.size();
  size_t start = end;
  while (start > 0 && isContinuation(static_cast<unsigned char>(text[start - 1]))) --start;
  // When every byte is a continuation, or the text is empty, nothing is dropped.
  if (start == 0) return text;
  const size_t expected = expectedLength(static_cast<unsigned char>(text[start - 1]));
  // Example: a tail of E2 82 has E2 as its lead, expecting 3 bytes with only 2 present, so both
  // bytes go; a complete tail stays.
  if (end - (start - 1) < expected) text.resize(start - 1);
  return text;
}

std::string ValidUtf8(const std::string& text) {
  // The tail is trimmed first, so a cut-off last character disappears instead of turning into
  // U+FFFD.
  const std::string whole = DropPartialCharacter(text);
  std::string valid;
  valid.reserve(whole.size());
  for (size_t i = 0; i < whole.size();) {
    const size_t length = sequenceLength(whole, i);
    if (length == 0) {
      valid += "\xef\xbf\xbd";
      // Only one byte is skipped per failure, so scanning starts again at the next byte, and each
      // remaining bad byte gets its own replacement.
      ++i;
    } else {
      valid.append(whole, i, length);
      i += length;
    }
  }
  return valid;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    AppendUtf8(cp, out);
  }
  return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t len = expectedLength(lead);
    char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
    size_t n = 1;
    // Bytes are taken by the lead's expected length without a check that they are continuations; a
    // sequence cut off by the end stops there.
    for (; n < len && i + n < text.size(); ++n)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + n]) & 0x3F);
    i += n;
    // Code points above 0xFFFF split into a surrogate pair, the reverse of the join in
    // Utf16ToUtf8.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string TrimRightSpaces(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string_view TrimWhiteSpace(std::string_view text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // The result is a view into the caller's text, which must outlive it; all-blank text gives an
  // empty view.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters fold, so UTF-8 bytes must match exactly.
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace db
