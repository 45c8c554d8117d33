#pragma once

#include "core/database/vault_read.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class SideThread;

// The full load of the vault on a worker thread with its own read-only
// connection and the derived key handed to it, so the sign-in's page
// transition plays while the entries are read. finished() reaches the UI
// thread; the result is taken there, once.
class VaultPreload : public QObject {
  Q_OBJECT
public:
  // `keyText` is the stored derived key as the key store holds it; none
  // fails each kind with rows as a load without a key does.
  VaultPreload(const QString &databasePath, std::optional<std::string> keyText, QObject *parent = nullptr);
  // Stops the worker at its next row and waits for it.
  ~VaultPreload() override;

  // Starts the load with what the vault database holds now: its file and the stored
  // key. Nothing when the key store cannot be read.
  static VaultPreload *start(QObject *parent = nullptr);

  bool isFinished() const;
  // The result; empty before finished() or once taken.
  VaultLoad take();
  // Blocks until the worker is done (tests, benchmarks).
  void wait();

signals:
  void finished();

private:
  struct Shared {
    std::mutex mutex;
    bool done = false;
    VaultLoad result;
    std::atomic<bool> stop{false};
  };
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<SideThread> worker_;
  bool taken_ = false;
};
