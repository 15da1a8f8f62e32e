/// Memory running out at every allocation of a piece of work in turn, for
/// test programs that link the program's allocation functions
/// (tov_fault_allocation).
#pragma once

#include <functional>

namespace tov::test {

/// Runs `attempt` again and again, the n-th run with its n-th allocation
/// failing as memory running out does (std::bad_alloc, or null for the nothrow
/// forms), until a run gets past all its allocations. After each run,
/// `check(n)` looks at what the failure left. Returns how many runs ended
/// with a std::bad_alloc coming out of `attempt`.
int WalkAllocationFailures(const std::function<void()>& attempt,
                           const std::function<void(long long n)>& check);

}  // namespace tov::test
