#pragma once

#include <QString>
#include <stdexcept>

// A write that did not reach the preferences file, and why: the file could
// not be written, or it is not in the format of preferences.
class PreferencesError : public std::runtime_error {
public:
  enum class Reason { Access, Format };
  PreferencesError(Reason reason, const QString &fileName);
  Reason reason() const { return reason_; }
  QString fileName() const { return fileName_; }

private:
  Reason reason_;
  QString fileName_;
};
