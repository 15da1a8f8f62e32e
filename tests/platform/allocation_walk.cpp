#include "tests/platform/allocation_walk.h"

#include <new>

#include <gtest/gtest.h>

#include "platform/posix/src/fault_injection.h"

namespace tov::test {

int WalkAllocationFailures(const std::function<void()>& attempt,
                           const std::function<void(long long n)>& check) {
  int nThrown = 0;
  // A bound that no piece of work a test walks comes near; reaching it means
  // the walk itself went wrong.
  constexpr long long kMostRuns = 100000;
  for (long long n = 1; n <= kMostRuns; ++n) {
    posix::InstallFaultPlan({"alloc", n, false});
    try {
      attempt();
    } catch (const std::bad_alloc&) {
      ++nThrown;
    }
    const bool bFired = posix::FaultsFired() != 0;
    posix::ClearFaultPlan();
    check(n);
    if (!bFired) return nThrown;
  }
  ADD_FAILURE() << "the work still allocated after " << kMostRuns << " runs";
  return nThrown;
}

}  // namespace tov::test
