/*
 * Counts space-taking operations across the process and reports the one the environment chose to
 * fail. The target and the count are atomics, so callers on several threads each draw a distinct
 * number and only one of them fails.
 */
#include "platform/fault_injection.h"

#include <atomic>
#include <cstdlib>

namespace os2 {
namespace {

long configured_fault() {
  const char* value = std::getenv("OS2_FAULT_WRITE");
  if (value == nullptr) return 0;
  char* end = nullptr;
  long n = std::strtol(value, &end, 10);
  // Only a whole positive decimal turns injection on: "5x", "0", "-3" and an empty value all give
  // 0, which means off.
  return end != value && *end == '\0' && n > 0 ? n : 0;
}

std::atomic<long> fault_at{configured_fault()};
std::atomic<long> operations{0};

}  // namespace

bool space_operation_fails() {
  long target = fault_at.load();
  // fetch_add returns the count before this call, so the first operation is number 1. Exactly one
  // call equals the target; every later count is past it, so those succeed.
  return target != 0 && operations.fetch_add(1) + 1 == target;
}

void reset_fault_injection() {
  operations = 0;
  fault_at = configured_fault();
}

}  // namespace os2
