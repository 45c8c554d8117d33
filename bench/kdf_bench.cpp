// Key derivation against OpenSSL's PBKDF2 (same 100,000 HMACs) and against
// the floor: 200,000 raw SHA-256 block compressions.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "core/crypto/crypto.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <vector>

namespace {

// Runs fn once untimed, then `runs` times, and returns the middle of the sorted wall times in ms:
// with the default 9 that is the fifth. `runs` must be at least 1, since t[t.size() / 2] needs an
// element.
double medianMs(const std::function<void()> &fn, int runs = 9) {
  std::vector<double> t;
  fn(); // warm-up
  for (int i = 0; i < runs; ++i) {
    auto a = std::chrono::steady_clock::now();
    fn();
    auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double, std::milli>(b - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Each timed lambda stores one result byte here; a volatile store can't be dropped, so the work
// behind it stays.
volatile unsigned char sink;

} // namespace

int main() {
  const std::string password = "correct horse battery staple";
  const std::string salt = "q1w2e3r4t5y6u7i8o9p0aQ==";

  double derive = medianMs([&] { sink = crypto::deriveKey(password, salt)[0]; });

  double pbkdf2 = medianMs([&] {
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char *>(salt.data()), static_cast<int>(salt.size()),
                      100000, EVP_sha256(), 32, out);
    sink = out[0];
  });

  double floor = medianMs([&] {
    SHA256_CTX ctx;
    SHA256_Init(&ctx);
    unsigned char block[64] = {1, 2, 3};
    for (int i = 0; i < 200000; ++i) {
      SHA256_Transform(&ctx, block);
      // Feeding the state back into the block makes each compression depend on the one before.
      block[0] = static_cast<unsigned char>(ctx.h[0]);
    }
    sink = block[0];
  });

  std::printf("deriveKey (100,000 HMAC-SHA256): %.2f ms\n", derive);
  std::printf("OpenSSL PKCS5_PBKDF2_HMAC SHA-256, 100,000 iterations: %.2f ms\n", pbkdf2);
  std::printf("floor, 200,000 SHA-256 compressions: %.2f ms\n", floor);
  // A ratio of 1.0 would mean deriveKey costs nothing beyond its compressions.
  std::printf("ratio deriveKey/floor: %.2f\n", derive / floor);
  return 0;
}
