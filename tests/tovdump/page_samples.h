// Reports for the tests of the report pages: a workstation with the
// problems a support engineer looks for first, a report whose texts attack
// the page, and changed and damaged forms of the workstation's report.
#pragma once

#include <memory>

#include "sample_report.h"

namespace tovdump::test {

/// A workstation "WS-4711": 27 devices in a tree nine levels deep (devices
/// with problems 28, 10, 12 and 22; interrupts shared and ports in conflict;
/// a bus whose window holds its device's range), 16 services (three that
/// start automatically and are stopped), and events in the three logs
/// (errors within and before the last 24 hours of each capture).
std::unique_ptr<SampleReport> MakeWorkstationReport();

/// The workstation a day later: the card reader gone, a storage device
/// added, the sound controller working, the spooler running, the time
/// service removed, one event added and one event's text changed.
std::unique_ptr<SampleReport> MakeWorkstationReportLater();

/// A small report whose texts are markup, script, control characters and
/// bytes that are not UTF-8.
std::unique_ptr<SampleReport> MakeHostileReport();

}  // namespace tovdump::test
