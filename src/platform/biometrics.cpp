/*
 * Holds one process-wide biometric prompt in a function-local static slot, created on first use as
 * a stub that reports no hardware and fails every request; replacing it with null restores that
 * stub.
 */
#include "platform/biometrics.h"

namespace {

class NoBiometrics : public BiometricAuth {
public:
  bool canCheckBiometrics() override { return false; }
  bool isDeviceSupported() override { return false; }
  void authenticate(const QString &, const BiometricOptions &,
                    std::function<void(const BiometricOutcome &)> done) override {
    done({false, QStringLiteral("Biometric authentication is not available on this device.")});
  }
};

std::unique_ptr<BiometricAuth> &slot() {
  static std::unique_ptr<BiometricAuth> auth = std::make_unique<NoBiometrics>();
  return auth;
}

} // namespace

BiometricAuth &platformBiometrics() {
  return *slot();
}

void setPlatformBiometrics(std::unique_ptr<BiometricAuth> auth) {
  slot() = auth ? std::move(auth) : std::make_unique<NoBiometrics>();
}

bool biometricsAvailable() {
  BiometricAuth &auth = platformBiometrics();
  // The && stops at the first false, so isDeviceSupported is asked only when canCheckBiometrics
  // says yes.
  return auth.canCheckBiometrics() && auth.isDeviceSupported();
}
