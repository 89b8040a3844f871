#pragma once

#include <stdexcept>
#include <string>

namespace voxbridge {

// Every failure inside the engine is an Error whose text is shown to the user as is.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace voxbridge
