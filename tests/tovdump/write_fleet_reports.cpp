// Writes the reports of a generated fleet for the export's end-to-end test
// and benchmark: `write_fleet_reports DIR COUNT [DEVICES SERVICES EVENTS]`.
#include <cstdio>
#include <cstdlib>

#include "fleet_reports.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: write_fleet_reports DIR COUNT [DEVICES SERVICES EVENTS]\n");
    return 2;
  }
  tovdump::test::FleetShape shape;
  if (argc > 3) shape.nDevices = std::strtoul(argv[3], nullptr, 10);
  if (argc > 4) shape.nServices = std::strtoul(argv[4], nullptr, 10);
  if (argc > 5) shape.nEvents = std::strtoul(argv[5], nullptr, 10);
  if (!tovdump::test::WriteFleet(argv[1], std::strtoul(argv[2], nullptr, 10), shape)) {
    std::fprintf(stderr, "write_fleet_reports: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
