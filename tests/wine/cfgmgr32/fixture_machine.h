/// The machine the test Configuration Manager library answers from.
#pragma once

#include "platform/machine/machine.h"

namespace tov::wine_test {

/// The fixture TOV_MACHINE names, loaded on the first call; null when it
/// cannot be loaded (said once on standard error).
machine::Machine* FixtureMachine();

}  // namespace tov::wine_test
