/*
 * Reads, writes and deletes text entries in the OS key store through QtKeychain, all under the
 * service name given at construction. Each method builds one job, turns off the insecure fallback,
 * runs the job to completion with runJob and then maps its error. A missing entry is an empty read
 * or a harmless delete; any other error throws SecureStoreError carrying the job's own message.
 */
#include "platform/keychain_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Runs one job to completion. The callers want a plain call; user input is
// held back meanwhile so nothing can act on a half-finished state.
void runJob(QKeychain::Job &job) {
  if (!QCoreApplication::instance())
    throw SecureStoreError("The secure key store needs a running application.");
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  // The job lives on the caller's stack; left to auto-delete, it would delete itself once
  // finished.
  job.setAutoDelete(false);
  job.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

[[noreturn]] void fail(const QKeychain::Job &job) {
  throw SecureStoreError("The secure key store failed: " + job.errorString().toStdString());
}

} // namespace

KeychainSecureStore::KeychainSecureStore(std::string service) : service_(std::move(service)) {}

std::optional<std::string> KeychainSecureStore::read(const std::string &key) {
  QKeychain::ReadPasswordJob job(QString::fromStdString(service_));
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(key));
  runJob(job);
  // Tested before the general error check, so a missing key reads as nothing rather than as a
  // failure.
  if (job.error() == QKeychain::EntryNotFound)
    return std::nullopt;
  if (job.error() != QKeychain::NoError)
    fail(job);
  return job.textData().toStdString();
}

void KeychainSecureStore::write(const std::string &key, const std::string &value) {
  QKeychain::WritePasswordJob job(QString::fromStdString(service_));
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(key));
  job.setTextData(QString::fromStdString(value));
  runJob(job);
  if (job.error() != QKeychain::NoError)
    fail(job);
}

void KeychainSecureStore::remove(const std::string &key) {
  QKeychain::DeletePasswordJob job(QString::fromStdString(service_));
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(key));
  runJob(job);
  // Deleting what is not there is no failure.
  if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
    fail(job);
}
