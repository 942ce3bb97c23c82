// The window placement file. Any text is read as a document or refused as not text; a document
// read, saved and read again is the same document; writing the placement keys makes them read
// back, keeps every other line as it was, and survives a save and a read.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "settings/IniDocument.h"
#include "settings/SettingsError.h"

namespace {

using settings::TIniDocument;

// Whether the text is one that a settings file may not hold: a control byte other than tab,
// CR and LF, or bytes that are not UTF-8 (checked here the plain way, through the code points).
bool IsText(std::string_view text) {
  while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0 || c > 0xF4 || i + length > text.size()) return false;
    char32_t point = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

TIniDocument SavedAndRead(const TIniDocument& document) {
  return TIniDocument::FromText(document.ToText());
}

void CheckPlacementWrite(const TIniDocument& read, FuzzedDataProvider& input) {
  static const char* const kKeys[] = {"ScrWidth", "ScrHeight", "WindowState", "Width",
                                      "Height",   "Left",      "Top"};
  const std::string section = input.ConsumeBool()
                                  ? "FORM_PLG_MORVEL"
                                  : "S" + std::to_string(input.ConsumeIntegralInRange(0, 3));
  TIniDocument document = read;
  const int value = input.ConsumeIntegral<int>();
  const std::string key = input.PickValueInArray(kKeys);
  const bool wellFormed = document.SectionIsWellFormed(section);
  document.WriteInteger(section, key, value);
  fuzz::Check(document.ReadInteger(section, key, value ^ 1) == value, "a key written reads back");
  TIniDocument again = SavedAndRead(document);
  fuzz::Check(again == document, "a document written to survives a save and a read");
  fuzz::Check(again.ReadInteger(section, key, value ^ 1) == value,
              "a key written reads back after a save");
  fuzz::Check(document.SectionIsWellFormed(section) == wellFormed,
              "writing a key changes no other line");
  // The lines read are all still there, in order: one may have a new value, and at most a
  // blank line, a section line and the key are new.
  std::vector<std::string> before = Lines(read.ToText()), after = Lines(document.ToText());
  size_t i = 0, replaced = 0, added = 0;
  for (size_t j = 0; j < after.size(); ++j) {
    if (i < before.size() && before[i] == after[j]) {
      ++i;
    } else if (i < before.size() && replaced == 0 && after[j].find('=') != std::string::npos &&
               before[i].find('=') != std::string::npos) {
      ++i, ++replaced;
    } else {
      ++added;
    }
  }
  fuzz::Check(i == before.size() && added + replaced <= 3, "writing a key keeps the other lines",
              fuzz::Shown(read.ToText()) + "\nbecame " + fuzz::Shown(document.ToText()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TIniDocument document;
  try {
    document = TIniDocument::FromText(text);
  } catch (const settings::ESettingsError&) {
    fuzz::Check(!IsText(text), "a UTF-8 text without control bytes is read", fuzz::Shown(text));
    return 0;
  }
  fuzz::Check(IsText(text), "only text is read", fuzz::Shown(text));
  TIniDocument again = SavedAndRead(document);
  fuzz::Check(again == document, "a document read, saved and read again is the same",
              fuzz::Shown(text) + "\nsaved as " + fuzz::Shown(document.ToText()));
  fuzz::CheckSame(document.ToText(), again.ToText(), "a document saved twice gives the same text");
  FuzzedDataProvider input(data, size);
  CheckPlacementWrite(document, input);
  return 0;
}
