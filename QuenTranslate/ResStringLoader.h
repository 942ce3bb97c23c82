#pragma once
// The module's resource-string loader (LoadResString, declared in ResString.h) and the hook
// that sends it to TranslatedLoadResString for the module's whole life. Where the code cannot
// be patched, LoadResString calls TranslatedLoadResString itself, and loading goes on.
#include "QuenTranslate/Hook.h"

// The hook on LoadResString, or nullptr outside the module's lifetime and when the code could
// not be patched.
const THook* ResStringHook();
