/// Holding the program in its detail pass, for the tests under Wine that
/// photograph the progress window and click its Skip button at a known device.
///
/// TOV_CFGMGR32_HOLD names instance IDs, separated by ';', in the order the
/// detail pass reaches them. Once the instance ID of every device of the
/// machine has been asked for (the device pass is over), the first request
/// for the ID of the next named device holds its caller: the library sets the
/// named event "tov-cfgmgr32-held" and waits until a test sets
/// "tov-cfgmgr32-go" (both auto-reset), at most ten minutes, so that a test
/// that has gone cannot leave the program waiting for ever.
#pragma once

namespace tov::wine_test {

/// The named events of a hold, for the library and the test's window probe.
inline constexpr char kHeldEvent[] = "tov-cfgmgr32-held";
inline constexpr char kGoEvent[] = "tov-cfgmgr32-go";

/// Holds the calling thread until the test lets it go, as above.
void HoldCaller();

}  // namespace tov::wine_test
