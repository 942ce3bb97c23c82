/*
 * Validates and trims UTF-8: a sequence checker rejects overlong forms, surrogates and code points
 * past U+10FFFF, and helpers drop a character cut off at the end.
 */
#include "dac/odbc/Utf8.h"

namespace dac {

namespace {

// Length of the valid UTF-8 sequence at text[i]; 0 when none starts there (overlong forms,
// surrogates and code points beyond U+10FFFF included).
size_t SequenceLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  const size_t length = lead < 0x80                   ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char second = length > 1 ? byte(i + 1) : 0;
  // Second-byte limits: E0 below A0 and F0 below 90 are overlong, ED above 9F encodes a surrogate,
  // and F4 above 8F exceeds U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

}  // namespace

std::string DropPartialCharacter(std::string text) {
  size_t end = text.size();
  size_t start = end;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return text;
  unsigned char lead = static_cast<unsigned char>(text[start - 1]);
  size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // Example: a, E2, 82 gives start 2 and lead E2, which expects 3 bytes; only 2 remain, so the
  // text becomes "a".
  if (expected > 1 && end - (start - 1) < expected) text.resize(start - 1);
  return text;
}

std::string CutToBytes(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  return DropPartialCharacter(text.substr(0, maxBytes));
}

std::string ValidUtf8(const std::string& text) {
  const std::string whole = DropPartialCharacter(text);
  std::string valid;
  valid.reserve(whole.size());
  for (size_t i = 0; i < whole.size();) {
    const size_t length = SequenceLength(whole, i);
    // Each invalid byte becomes one U+FFFD and scanning resumes at the next byte; a trailing cut
    // character was already dropped, not replaced.
    if (length == 0) {
      valid += "\xef\xbf\xbd";
      ++i;
    } else {
      valid.append(whole, i, length);
      i += length;
    }
  }
  return valid;
}

}  // namespace dac
