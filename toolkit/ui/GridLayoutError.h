#pragma once
// Raised by the grid for layout bytes it cannot read; the grid is left as it was.
#include <stdexcept>
#include <string>

namespace ui {

class EGridLayoutError : public std::runtime_error {
 public:
  explicit EGridLayoutError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace ui
