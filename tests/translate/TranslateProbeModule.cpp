// A module that carries the translator, as the plugin does, and answers from inside itself how
// its string resources are read: whether the loader's code was patched when it was loaded, and
// what a resource text reads with and without a dictionary.
#include <cstring>
#include <memory>
#include <string>

#include "QuenTranslate/QuenDictionary.h"
#include "QuenTranslate/ResString.h"
#include "QuenTranslate/ResStringLoader.h"

namespace {

DEFINE_RESOURCESTRING(SProbeText, 62001, "Cannot perform this operation on a closed connection");

std::unique_ptr<TQuenDictionary> dictionary;

}  // namespace

// 1 when the module's resource-string loader was patched while it loaded, else 0.
extern "C" __attribute__((visibility("default"))) int ProbeLoaderPatched() {
  return ResStringHook() != nullptr ? 1 : 0;
}

// Registers a dictionary that translates the probe's resource text into translation.
extern "C" __attribute__((visibility("default"))) void ProbeRegisterTranslation(
    const char* translation) {
  dictionary = std::make_unique<TQuenDictionary>();
  dictionary->SetEntries({{LoadResString(&SProbeText), "", translation}});
  QuenDictionaries()->Add(dictionary.get());
}

// Copies the probe's resource text, read through LoadResString, into buffer; returns its
// length, or -1 when it does not fit.
extern "C" __attribute__((visibility("default"))) int ProbeResourceText(char* buffer, int size) {
  const std::string text = LoadResString(&SProbeText);
  if (static_cast<int>(text.size()) >= size) return -1;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}
