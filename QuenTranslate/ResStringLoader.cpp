#include "QuenTranslate/ResStringLoader.h"

#include "QuenTranslate/Dictionaries.h"
#include "QuenTranslate/ResString.h"
#include "QuenTranslate/ResourceText.h"
#include "QuenTranslate/TranslatedResString.h"

namespace {
// The route LoadResString takes while its code is not patched. Read through a volatile pointer
// so that the compiler can neither fold LoadResString into its target nor shrink it below the
// five bytes the hook overwrites.
using TLoader = std::string (*)(const TResStringRec*);
constinit volatile TLoader unpatchedRoute = &ReadResourceText;

constinit THook* loaderHook = nullptr;

// The hook on LoadResString, written; nullptr when the code cannot be patched (a system that
// refuses writable and executable pages, a replacement out of reach). Never throws: the module
// is being loaded, and an exception here would end the host.
THook* PatchLoader() noexcept {
  THook* hook = nullptr;
  try {
    hook = new THook(CodeAddress(&LoadResString), false, CodeAddress(&TranslatedLoadResString));
    hook->Enable();
    return hook;
  } catch (...) {
    delete hook;  // its destructor writes back only what it can, and reports nothing
    return nullptr;
  }
}

// Sets the translator up when the module is loaded and undoes it when it is unloaded.
struct TranslatorLifetime {
  TranslatorLifetime() {
    CreateQuenDictionaries();
    loaderHook = PatchLoader();
    // Without the patch, LoadResString itself hands every resource to the translator.
    if (loaderHook == nullptr) unpatchedRoute = &TranslatedLoadResString;
  }
  ~TranslatorLifetime() {
    FreeQuenDictionaries();
    delete loaderHook;
    loaderHook = nullptr;
  }
};

TranslatorLifetime translatorLifetime;
}  // namespace

// Reached while the hook is disabled (the raw table text, without lookup), and always when the
// code could not be patched (the text through the translator).
__attribute__((noinline, noipa)) std::string LoadResString(const TResStringRec* resString) {
  return unpatchedRoute(resString);
}

const THook* ResStringHook() { return loaderHook; }
