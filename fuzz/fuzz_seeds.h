#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Writes the seeds into $QUORV_FUZZ_SEEDS and ends the process, when that is
// set; otherwise does nothing and the fuzzer starts.
inline void writeSeedsIfAsked(const std::vector<std::string> &seeds) {
  const char *dir = std::getenv("QUORV_FUZZ_SEEDS");
  if (!dir)
    return;
  int n = 0;
  for (const auto &seed : seeds) {
    std::ofstream out(std::string(dir) + "/seed_" + std::to_string(n++), std::ios::binary);
    out << seed;
  }
  std::exit(0);
}
