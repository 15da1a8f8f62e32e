// The reports of a generated fleet, for the export's tests and benchmark:
// each made by the sample report's builder and varied the way a support
// team's reports vary, so that the fleet questions have answers: computers
// with two reports each, devices with problem 10 on some hardware IDs, a
// network driver in three versions, crashes, services that failed to start,
// a device that comes and goes between a computer's reports.
#pragma once

#include <memory>
#include <string>

#include "sample_report.h"

namespace tovdump::test {

struct FleetShape {
  size_t nDevices = 40;
  size_t nServices = 20;
  size_t nEvents = 20;  // in the System log; half as many in the other two
};

/// Report number nReport of the fleet (computer nReport / 2).
std::unique_ptr<SampleReport> MakeFleetReport(size_t nReport, const FleetShape& shape);

/// Writes reports 0 .. nCount-1 into strDir as report-NNNN.tov; false when
/// one could not be written.
bool WriteFleet(const std::string& strDir, size_t nCount, const FleetShape& shape);

}  // namespace tovdump::test
