/*
 * Turns each keychain operation into one QtKeychain job and a future that the job settles. read,
 * write and remove take the same path: startJob configures the job, a handler on its finished
 * signal maps the job's error to a result or a SecureStorageError, and after that the job is
 * started. The operations share nothing but the service name, so nothing here orders the ones that
 * overlap.
 */
#include "services/qt/qt_secure_storage.h"

#include <qt6keychain/keychain.h>

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "services/qt/qt_text.h"

namespace zv {
namespace {

std::exception_ptr storageError(std::string_view what, const std::string& key, const QKeychain::Job& job) {
  // Packed as an exception_ptr because the failure is found in a signal handler, where no caller
  // could catch a throw; it reaches the caller through the future.
  return std::make_exception_ptr(SecureStorageError(
      fmt::format("Secure storage could not {} \"{}\": {}", what, key, toStdString(job.errorString()))));
}

// Jobs delete themselves once they have finished.
template <typename JobType>
JobType* startJob(const QString& service, const std::string& key) {
  // Only sets the job up. The caller starts it once its finished handler is connected.
  auto* job = new JobType(service);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(toQString(key));
  return job;
}

}  // namespace

QtSecureStorage::QtSecureStorage(QString service) : _service(std::move(service)) {}

Future<std::optional<std::string>> QtSecureStorage::read(std::string key) {
  Completer<std::optional<std::string>> result;
  auto* job = startJob<QKeychain::ReadPasswordJob>(_service, key);
  QObject::connect(job, &QKeychain::Job::finished, [result, key](QKeychain::Job* finished) mutable {
    const auto error = finished->error();
    // A missing entry is an answer, not a failure: it gives nullopt, while an entry with empty
    // text gives an empty string.
    if (error == QKeychain::EntryNotFound) {
      result.complete(std::nullopt);
    } else if (error != QKeychain::NoError) {
      result.fail(storageError("read", key, *finished));
    } else {
      result.complete(toStdString(static_cast<QKeychain::ReadPasswordJob*>(finished)->textData()));
    }
  });
  job->start();
  return result.future();
}

Future<void> QtSecureStorage::write(std::string key, std::string value) {
  Completer<void> result;
  auto* job = startJob<QKeychain::WritePasswordJob>(_service, key);
  job->setTextData(toQString(value));
  QObject::connect(job, &QKeychain::Job::finished, [result, key](QKeychain::Job* finished) mutable {
    if (finished->error() != QKeychain::NoError) {
      result.fail(storageError("write", key, *finished));
    } else {
      result.complete();
    }
  });
  job->start();
  return result.future();
}

Future<void> QtSecureStorage::remove(std::string key) {
  Completer<void> result;
  auto* job = startJob<QKeychain::DeletePasswordJob>(_service, key);
  QObject::connect(job, &QKeychain::Job::finished, [result, key](QKeychain::Job* finished) mutable {
    const auto error = finished->error();
    // Deleting a key that is not there counts as done, so remove can be repeated.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
      result.fail(storageError("delete", key, *finished));
    } else {
      result.complete();
    }
  });
  job->start();
  return result.future();
}

}  // namespace zv
