#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What a biometric request asks of the platform's prompt.
struct BiometricOptions {
  bool useErrorDialogs = true;      // the platform shows its own error dialogs
  bool stickyAuth = true;           // the request survives going to the background and back
  bool sensitiveTransaction = true; // marked as a sensitive transaction
  bool biometricOnly = false;       // the platform may offer its other ways of verifying the user
};

// How a biometric request ended: verified, refused or cancelled (no error),
// or failed with the platform's error text.
struct BiometricOutcome {
  bool authenticated = false;
  std::optional<QString> error{};
};

// The platform's biometric prompt.
class BiometricAuth {
public:
  virtual ~BiometricAuth() = default;
  // Whether the device has biometric hardware that can be used.
  virtual bool canCheckBiometrics() = 0;
  // Whether the device itself can verify its user.
  virtual bool isDeviceSupported() = 0;
  // Shows the platform's prompt with `reason`; `done` runs once, on the event loop.
  virtual void authenticate(const QString &reason, const BiometricOptions &options,
                            std::function<void(const BiometricOutcome &)> done) = 0;
};

// The process-wide prompt of this platform. Linux has none: it answers "not
// available" to both questions, so the biometric offer never shows.
BiometricAuth &platformBiometrics();
// Replaces it (tests, a platform that has a prompt); null restores the default.
void setPlatformBiometrics(std::unique_ptr<BiometricAuth> auth);
// Both capability questions, in order: the offer may be made.
bool biometricsAvailable();
