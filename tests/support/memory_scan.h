#pragma once

// Reads the whole writable memory of a child process (/proc/<pid>/mem) for
// texts, in UTF-8 and in UTF-16, for the tests that look for what a lock
// leaves behind.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QString>

#include "core/crypto/crypto.h"

extern char **environ;

namespace memory_scan {

// A text no other part of the process could hold by chance: the prefix and
// `bytes` random bytes in hex.
inline std::string randomToken(const char *prefix, size_t bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = prefix;
  for (unsigned char b : crypto::randomBytes(bytes)) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// A text to look for, and where it came from.
struct Needle {
  std::string what;
  std::string text;
  // Only the window's own texts (UTF-16), not bytes that came in from outside.
  bool utf16Only = false;
};

// Where a needle was found: the mapping's line in /proc/<pid>/maps.
struct Hit {
  std::string what;
  std::string encoding;
  std::string mapping;
};

// Every readable mapping that a program can write to, or that has no file
// behind it: code and read-only data of libraries cannot hold what it made.
inline std::vector<std::pair<std::pair<uint64_t, uint64_t>, std::string>> scannedMappings(pid_t pid) {
  std::vector<std::pair<std::pair<uint64_t, uint64_t>, std::string>> out;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream in(line);
    std::string range, perms, offset, dev, inode, path;
    in >> range >> perms >> offset >> dev >> inode;
    std::getline(in >> std::ws, path);
    if (perms.size() < 2 || perms[0] != 'r' || path == "[vvar]" || path == "[vsyscall]")
      continue;
    if (perms[1] != 'w' && !path.empty() && path[0] != '[')
      continue;
    const auto dash = range.find('-');
    const uint64_t from = std::stoull(range.substr(0, dash), nullptr, 16);
    const uint64_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
    // Larger than anything the child fills: a reservation of address space
    // (a sanitizer's shadow). Reading it would only make the kernel build
    // page tables for terabytes of zeros.
    if (to - from > (uint64_t{64} << 30))
      continue;
    out.push_back({{from, to}, line});
  }
  return out;
}

// Each needle in UTF-8 (std::string) and UTF-16 (QString) anywhere in the
// child's scanned memory. `readable` counts the bytes read.
inline std::vector<Hit> scan(pid_t pid, const std::vector<Needle> &needles, size_t &readable) {
  std::vector<std::pair<std::string, std::string>> forms; // encoding, bytes
  std::vector<std::string> whats;
  size_t longest = 0;
  for (const Needle &n : needles) {
    const QString q = QString::fromStdString(n.text);
    const std::string utf16(reinterpret_cast<const char *>(q.utf16()), size_t(q.size()) * 2);
    if (!n.utf16Only) {
      forms.push_back({"UTF-8", n.text});
      whats.push_back(n.what);
    }
    forms.push_back({"UTF-16", utf16});
    whats.push_back(n.what);
    longest = std::max(longest, utf16.size());
  }
  std::vector<Hit> hits;
  readable = 0;
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  if (fd < 0)
    return hits;
  constexpr size_t kChunk = size_t{1} << 20;
  std::vector<char> buf(kChunk + longest);
  for (const auto &[range, line] : scannedMappings(pid)) {
    size_t kept = 0; // the end of the last chunk, for needles across chunks
    for (uint64_t at = range.first; at < range.second;) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, range.second - at));
      const ssize_t got = pread(fd, buf.data() + kept, want, static_cast<off_t>(at));
      if (got <= 0)
        break; // unreadable (guard pages and the like)
      readable += static_cast<size_t>(got);
      const size_t size = kept + static_cast<size_t>(got);
      for (size_t i = 0; i < forms.size(); ++i)
        if (memmem(buf.data(), size, forms[i].second.data(), forms[i].second.size()))
          hits.push_back({whats[i], forms[i].first, line});
      kept = std::min(size, longest);
      std::memmove(buf.data(), buf.data() + size - kept, kept);
      at += static_cast<uint64_t>(got);
    }
  }
  ::close(fd);
  return hits;
}

// What a child run said and what its memory held.
struct ChildScan {
  std::string said;      // its output until `ready`
  int status = -1;       // as waitpid gives it
  size_t readable = 0;   // bytes of its memory read
  std::vector<Hit> hits; // the needles found
};

// Starts `args` (the program first) with a pipe each way, waits until it
// prints the line `ready`, scans its memory for `needles`, then sends it a
// line so that it ends.
inline ChildScan runAndScan(std::vector<std::string> args, const std::string &ready,
                            const std::vector<Needle> &needles) {
  ChildScan out;
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0)
    return out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char *> argv;
  for (auto &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  if (spawned != 0) {
    ::close(toChild[1]);
    ::close(fromChild[0]);
    return out;
  }
  const std::string line = ready + "\n";
  char c;
  while (out.said.find(line) == std::string::npos && ::read(fromChild[0], &c, 1) == 1)
    out.said += c;
  ::close(fromChild[0]);
  if (out.said.find(line) != std::string::npos)
    out.hits = scan(pid, needles, out.readable);
  // A child that has ended already must not end this process with SIGPIPE.
  const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
  if (::write(toChild[1], "\n", 1) != 1)
    kill(pid, SIGKILL);
  ::close(toChild[1]);
  waitpid(pid, &out.status, 0);
  std::signal(SIGPIPE, oldPipe);
  return out;
}

} // namespace memory_scan
