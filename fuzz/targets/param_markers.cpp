// Named parameter markers in SQL texts. The parser must agree with a plain reading of the
// marker rules (below, written once more and independently), the parameters made must be the
// markers found, and a statement built from a list of names must give back exactly those names.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dac/statements/ODBCParams.h"
#include "dac/statements/ParamParser.h"
#include "fuzz/FuzzCheck.h"

namespace {

// The text cut into characters: a UTF-8 lead byte with the continuation bytes that follow it
// (as many as it announces, at most), or one byte. A multi-byte character is never a colon, a
// quote or a delimiter.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t announced = lead >= 0xF8   ? 1
                       : lead >= 0xF0 ? 4
                       : lead >= 0xE0 ? 3
                       : lead >= 0xC0 ? 2
                                      : 1;
    size_t length = 1;
    while (length < announced && i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
      ++length;
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

bool Is(std::string_view character, std::string_view set) {
  return character.size() == 1 && set.find(character[0]) != std::string_view::npos;
}

constexpr std::string_view kQuotes = "'\"`";
constexpr std::string_view kDelimiters = " \r\n)*+,-/;";

struct TReading {
  std::string Processed;
  std::vector<std::string> Names;
};

// The marker rules read literally: one literal flag toggled by any quote; outside a literal a
// colon not followed by a colon starts a marker whose name runs to a delimiter met outside a
// literal (quotes inside it toggle the flag); "::" outside a literal is one colon.
TReading Read(std::string_view text) {
  std::vector<std::string_view> chars = Characters(text);
  TReading reading;
  bool literal = false;
  for (size_t i = 0; i < chars.size(); ++i) {
    bool colon = Is(chars[i], ":") && !literal;
    bool nextColon = i + 1 < chars.size() && Is(chars[i + 1], ":");
    if (colon && nextColon) {
      reading.Processed += ':';
      ++i;
      continue;
    }
    if (!colon) {
      if (Is(chars[i], kQuotes)) literal = !literal;
      reading.Processed += chars[i];
      continue;
    }
    size_t end = i + 1;
    bool quoted = end < chars.size() && Is(chars[end], kQuotes);
    for (; end < chars.size(); ++end) {
      if (Is(chars[end], kQuotes)) literal = !literal;
      if (!literal && Is(chars[end], kDelimiters)) break;
    }
    std::string name;
    for (size_t k = i + 1; k < end; ++k) name += chars[k];
    if (quoted) {
      if (!name.empty() && kQuotes.find(name.front()) != std::string_view::npos) name.erase(0, 1);
      if (!name.empty() && kQuotes.find(name.back()) != std::string_view::npos) name.pop_back();
    }
    reading.Names.push_back(name);
    reading.Processed += '?';
    if (end < chars.size()) reading.Processed += chars[end];
    i = end;
  }
  return reading;
}

void CheckNames(const std::vector<std::string>& expected, const std::vector<std::string>& found,
                const char* property) {
  std::string detail;
  for (size_t i = 0; i < expected.size() || i < found.size(); ++i)
    detail += std::to_string(i) + ": " + (i < expected.size() ? fuzz::Shown(expected[i]) : "-") +
              " / " + (i < found.size() ? fuzz::Shown(found[i]) : "-") + "\n";
  fuzz::Check(expected == found, property, detail);
}

// Any text: the parser against the plain reading, and the parameter list against the markers.
void CheckText(const std::string& sql) {
  std::vector<std::string> names;
  const std::string processed = dac::ParseParamMarkers(sql, &names);
  const TReading reading = Read(sql);
  fuzz::CheckSame(reading.Processed, processed, "processed text as the marker rules give it");
  CheckNames(reading.Names, names, "marker names as the marker rules give them");

  dac::TODBCParams params;
  fuzz::CheckSame(processed, params.ParseSQLFor(sql, true, dac::dkUnknown),
                  "ParseSQL gives the processed text");
  std::vector<std::string> made;
  for (size_t i = 0; i < params.Count(); ++i) made.push_back(params[i].Name());
  CheckNames(names, made, "one parameter per marker, named after it, in marker order");
  fuzz::CheckSame(processed, params.ParseSQLFor(sql, false, dac::dkUnknown),
                  "ParseSQL without creating gives the same text");
  fuzz::Check(params.Count() == names.size(), "ParseSQL without creating keeps the parameters");
  if (!names.empty())
    fuzz::Check(params.FindParam(names[0]) == &params[0], "FindParam finds the first of a name");
}

// A statement made of names that the marker rules keep whole, joined by delimiters and
// literals: the markers found are exactly the parameters made.
void CheckBuiltStatement(FuzzedDataProvider& input) {
  // Each starts with a delimiter: "=", "|" or ":" right after a name would belong to it.
  static const char* const kPieces[] = {" ",          ", ",    "\r\n", ")",   "*",
                                        "+",          "-",     "/",    ";",   " = 'a:b' ",
                                        " \"x::y\" ", " `q` ", " :: ", " || "};
  static const char kNameBytes[] = "abcXYZ_019.=<>(|\t\xC3\xA3";  // "ã" whole, never cut
  std::vector<std::string> made;
  std::string sql = input.ConsumeBool() ? "select " : "";
  while (input.remaining_bytes() > 0 && made.size() < 50) {
    std::string name;
    for (size_t n = input.ConsumeIntegralInRange<size_t>(0, 8); n > 0; --n) {
      size_t k = input.ConsumeIntegralInRange<size_t>(0, sizeof kNameBytes - 3);
      name += kNameBytes[k] == '\xC3' ? std::string("\xC3\xA3") : std::string(1, kNameBytes[k]);
    }
    if (name.empty()) name = "p";
    made.push_back(name);
    sql += ":" + name + input.PickValueInArray(kPieces);
  }
  std::vector<std::string> found;
  dac::ParseParamMarkers(sql, &found);
  CheckNames(made, found, "the markers found are the parameters made");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckText(std::string(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider input(data, size);
  CheckBuiltStatement(input);
  return 0;
}
