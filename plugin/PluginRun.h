#pragma once
// The run of the plugin over the conversion window: the window that every call creates first,
// and the run action that connects the host's database and shows it modally.
#include <cstdint>
#include <memory>

#include "conversion/window/UPlgExecute.h"

namespace plugin {

// Created with the host's active window as owner (so that it is modal over the host).
std::unique_ptr<conversion::TPlgExecuteFRM> CreateConversionWindow();

// Connection parameters: one name=value entry per line. Returns the window's modal result.
int32_t RunConversion(conversion::TPlgExecuteFRM& window, const char* connectionParams);

}  // namespace plugin
