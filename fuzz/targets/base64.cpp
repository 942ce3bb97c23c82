// Base64 as the layout file holds it. Any bytes: decode(encode(x)) is x, with or without the
// line breaks; the encoded text has the announced size, lines of 76 characters joined by CR LF
// and no break after the last. Any text: decoding reads only the alphabet's characters, so the
// bytes decoded encode to a text that decodes to them again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "settings/Base64Codec.h"

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void CheckEncoding(const std::string& bytes) {
  const std::string text = settings::Base64Encode(bytes);
  fuzz::Check(text.size() == settings::Base64EncodedSize(bytes.size()),
              "the encoded size is announced");
  std::string joined;
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find("\r\n", start), text.size());
    fuzz::Check(end - start == 76 || end == text.size(), "lines of 76 characters");
    fuzz::Check(end < text.size() || end - start <= 76,
                "the last line holds at most 76 characters");
    fuzz::Check(end == text.size() || end + 2 < text.size(), "no line break after the last line");
    joined += text.substr(start, end - start);
    start = end == text.size() ? end : end + 2;
  }
  fuzz::Check(joined.find_first_not_of(std::string(kAlphabet) + "=") == std::string::npos,
              "only the alphabet and \"=\" between the line breaks");
  fuzz::Check(settings::Base64Decode(text) == bytes, "decode(encode(x)) is x", fuzz::Shown(text));
  fuzz::Check(settings::Base64Decode(joined) == bytes, "line breaks make no difference");
}

void CheckDecoding(const std::string& text) {
  const std::string bytes = settings::Base64Decode(text);
  size_t characters = 0;
  for (char c : text) characters += kAlphabet.find(c) != std::string_view::npos;
  // Four characters make three bytes; a tail of three makes two, of two one, of one none.
  size_t tail = characters % 4;
  fuzz::Check(bytes.size() == characters / 4 * 3 + (tail == 0 ? 0 : tail - 1),
              "three bytes for every four characters of the alphabet");
  fuzz::Check(settings::Base64Decode(settings::Base64Encode(bytes)) == bytes,
              "decoded bytes encode and decode to themselves");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckEncoding(input);
  CheckDecoding(input);
  return 0;
}
