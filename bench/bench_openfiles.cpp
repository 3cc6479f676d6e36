// The cost of reading which files running programs hold open, as a clean-up run does once
// for every junk file type it processes.
//
//   bench_openfiles [ROUNDS]   reads /proc ROUNDS times (default 50) and prints the time of
//                              one read and how many open files it found
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/openfiles.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  if (rounds <= 0) {
    std::fprintf(stderr, "usage: bench_openfiles [ROUNDS]\n");
    return 2;
  }
  tidro::TOpenFiles files;
  files.Read();  // warm the caches of /proc
  double best = 1e9, total = 0;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    files.Read();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    total += ms;
    if (ms < best) best = ms;
  }
  std::printf("open files %zu; one read: best %.2f ms, mean %.2f ms over %d rounds\n", files.Size(),
              best, total / rounds, rounds);
  return 0;
}
