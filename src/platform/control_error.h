#pragma once
// Thrown by a control that rejects a value (index outside a list, a position outside
// a slider's range, a missing element of a control array). The reply interpreter
// catches it per token; everywhere else it is a programming error.
#include <stdexcept>
#include <string>

namespace rovozo {

class ControlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace rovozo
