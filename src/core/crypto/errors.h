#pragma once

#include <stdexcept>

// A failure whose message is one of the system's own texts, shown as it is.
class VaultError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
