#pragma once

#include <QFile>
#include <QtGlobal>
#include <optional>

// The process's peak resident memory since a reset (Linux: the kernel's
// high-water mark, which writing "5" to clear_refs brings down to now).
class PeakMemory {
public:
  // Starts a measurement; nothing to measure with where the kernel does not
  // offer it.
  static std::optional<PeakMemory> start() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
      return std::nullopt;
    clear.close();
    const auto now = field("VmRSS:");
    if (!now)
      return std::nullopt;
    return PeakMemory(*now);
  }
  // How far the peak rose above the resident size at the start, in bytes.
  qint64 growth() const { return field("VmHWM:").value_or(base_) - base_; }
  // A bound on growth() for `bytes` of real use. AddressSanitizer holds what
  // is freed in its quarantine (kept small in the GUI tests' main) and pads
  // every block, so some of the buffers a transfer passes through (the test
  // relay's among them) stay counted: there the bound doubles, still far
  // below a copy per byte or a blow-up.
  static qint64 allowed(qint64 bytes) {
#if defined(__SANITIZE_ADDRESS__)
    return bytes * 2;
#else
    return bytes;
#endif
  }

private:
  explicit PeakMemory(qint64 base) : base_(base) {}
  static std::optional<qint64> field(const char *name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
      return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith(name))
        return line.mid(qstrlen(name)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return std::nullopt;
  }
  qint64 base_;
};
