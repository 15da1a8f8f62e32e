// Writes the reports the page tests open: `write_page_samples DIR` makes
// workstation.tov, later.tov (the same computer a day later), hostile.tov,
// and damaged.tov (the workstation's report with its Services stream
// missing and its Norvan log cut short).
#include <cstdio>
#include <string>

#include "page_samples.h"

namespace {

bool Write(const std::string& strPath, const std::vector<tovdump::test::Stream>& streams) {
  if (tovdump::test::WriteCompoundFile(strPath, streams)) return true;
  std::fprintf(stderr, "write_page_samples: cannot write %s\n", strPath.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovdump::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_page_samples DIR\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  std::vector<Stream> workstation = StoreReport(*MakeWorkstationReport());
  std::vector<Stream> damaged = workstation;
  damaged.erase(damaged.begin() + 1);                  // Services
  damaged[2].second.resize(damaged[2].second.size() / 2);  // EvLog_Norvan
  const bool bAll = Write(dir + "workstation.tov", workstation) &&
                    Write(dir + "later.tov", StoreReport(*MakeWorkstationReportLater())) &&
                    Write(dir + "hostile.tov", StoreReport(*MakeHostileReport())) &&
                    Write(dir + "damaged.tov", damaged);
  return bAll ? 0 : 1;
}
