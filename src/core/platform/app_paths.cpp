#include "core/platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <stdexcept>
#include <sys/stat.h>

namespace AppPaths {

QString supportDir() {
  // Fixed names so the folder does not depend on how the process was started.
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty())
    throw std::runtime_error("No per-user data folder is known on this system.");
  QString dir = base + "/quorv";
  if (QDir(dir).exists())
    return dir; // made private when the vault in it is opened, not before it is checked
  if (!QDir().mkpath(dir))
    throw std::runtime_error("The folder " + dir.toStdString() + " cannot be created.");
  // The vault's folder is the user's alone.
  ::chmod(QFile::encodeName(dir).constData(), 0700);
  return dir;
}

} // namespace AppPaths
