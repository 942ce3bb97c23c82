// The translator's lookup over dictionaries made from the input. A text that an entry holds
// (under the locale's comparison, in the same context) is translated by one of its entries
// unless one of them has no translation; any other text comes back unchanged; Translate asks the
// current dictionary first and then the other enabled ones.
#include <fuzzer/FuzzedDataProvider.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QuenTranslate/Dictionaries.h"
#include "QuenTranslate/QuenDictionary.h"
#include "QuenTranslate/TextCompare.h"
#include "fuzz/FuzzCheck.h"

namespace {

std::vector<TQuenEntry> Entries(FuzzedDataProvider& input) {
  std::vector<TQuenEntry> entries;
  for (size_t n = input.ConsumeIntegralInRange<size_t>(0, 24); n > 0; --n) {
    TQuenEntry entry;
    entry.Source = input.ConsumeRandomLengthString(16);
    entry.Context = input.ConsumeBool() ? std::string() : input.ConsumeRandomLengthString(4);
    entry.Translation = input.ConsumeBool() ? std::string() : input.ConsumeRandomLengthString(16);
    entries.push_back(entry);
  }
  return entries;
}

// What Lookup may answer for text under context.
void CheckLookup(const TQuenDictionary& dictionary, const std::vector<TQuenEntry>& entries,
                 const std::string& text, const std::string& context) {
  const std::string answer = Lookup(&dictionary, text, context);
  std::vector<std::string> translations;
  bool untranslatedEntry = false;
  for (const TQuenEntry& entry : entries) {
    if (LocaleCompare(entry.Context, context) != 0 || LocaleCompare(entry.Source, text) != 0)
      continue;
    if (entry.Translation.empty())
      untranslatedEntry = true;
    else
      translations.push_back(entry.Translation);
  }
  bool isTranslation = false;
  for (const std::string& translation : translations) isTranslation |= answer == translation;
  if (text.empty() || translations.empty()) {
    fuzz::CheckSame(text, answer, "a text that no entry translates comes back unchanged");
  } else if (!untranslatedEntry) {
    fuzz::Check(isTranslation, "a text that entries translate is translated", fuzz::Shown(text));
  } else {
    fuzz::Check(isTranslation || answer == text,
                "a text is translated by its entries or unchanged");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The module never sets the locale; its host may.
  std::setlocale(LC_COLLATE, input.ConsumeBool() ? "C.UTF-8" : "C");
  TQuenDictionary first, second;
  std::vector<TQuenEntry> firstEntries = Entries(input), secondEntries = Entries(input);
  first.SetEntries(firstEntries);
  second.SetEntries(secondEntries);
  second.SetEnabled(input.ConsumeBool());
  for (const TQuenEntry& entry : firstEntries)
    CheckLookup(first, firstEntries, entry.Source, entry.Context);
  const std::string text = input.ConsumeRemainingBytesAsString();
  CheckLookup(first, firstEntries, text, "");
  CheckLookup(second, secondEntries, text, "");

  CreateQuenDictionaries();
  QuenDictionaries()->Add(&first);
  QuenDictionaries()->Add(&second);
  SetCurrentDictionary(&first);
  std::string own = Lookup(&first, text, "");
  std::string expected = own != text || !second.Enabled() ? own : Lookup(&second, text, "");
  fuzz::CheckSame(expected, Translate(text),
                  "Translate asks the current dictionary, then the others");
  first.SetEnabled(false);
  fuzz::CheckSame(text, Translate(text), "a disabled current dictionary translates nothing");
  SetCurrentDictionary(nullptr);
  FreeQuenDictionaries();
  return 0;
}
