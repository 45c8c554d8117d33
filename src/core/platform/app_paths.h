#pragma once

#include <QString>

namespace AppPaths {
// The per-user application-support folder, created when missing.
QString supportDir();
} // namespace AppPaths
