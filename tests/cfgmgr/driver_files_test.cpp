// The driver file list of a device over a machine: the service image file
// first, then what the driver package's class installer queues, each path
// once; and every device information set and file queue released exactly
// once, whatever step fails.
#include "cfgmgr/cm_api.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/cfgmgr/device_machine.h"

namespace tov::test {
namespace {

using machine::kDeviceInfoSetHandle;
using machine::kFileQueueHandle;

// This is the service image path the adapter's service key yields in full form, and it is expected
// first in every list that has a service.
const char* const kImage = "C:\\WINDOWS\\system32\\DRIVERS\\e1000.sys";

struct ListResult {
  BOOL ok;
  std::string text;
};

ListResult FileList(AdapterMachine& am) {
  CCmApi api;
  // The buffer is filled with '#' first, so any byte the call does not write shows up in the text.
  std::vector<char> list(kDriverFileListSize, '#');
  BOOL ok = api.GetDriverFileList(am.adapter.Handle(), list.data());
  return {ok, list.data()};
}

// Every set and queue handed out was released exactly once, and no key the
// readers opened is left open.
void ExpectHandlesReleasedOnce(AdapterMachine& am) {
  EXPECT_EQ(am.m.OpenHandles(kDeviceInfoSetHandle), 0);
  EXPECT_EQ(am.m.OpenHandles(kFileQueueHandle), 0);
  EXPECT_EQ(am.m.OpenHandles(machine::kRegistryKeyHandle), 0);
  EXPECT_EQ(am.m.Devices().Releases().BadReleases(), 0);
  // Each opened set and queue must be matched by one destroy or close call, and BadReleases must
  // stay zero.
  EXPECT_EQ(am.m.Handles().OpenedCount(kDeviceInfoSetHandle), am.m.Calls("SetupDiDestroyDeviceInfoList"));
  EXPECT_EQ(am.m.Handles().OpenedCount(kFileQueueHandle), am.m.Calls("SetupCloseFileQueue"));
}

TEST(GetDriverFileList, ListsTheServiceImageOnceInTheFormItsServiceGives) {
  // The queued copy of the image differs from kImage only in letter case. It is dropped, and the
  // list keeps the service's own form, with entries separated by '\n' and no trailing separator.
  AdapterMachine am({"C:\\WINDOWS\\System32\\Drivers\\E1000.SYS", "C:\\WINDOWS\\system32\\e1000msg.dll",
                     "C:\\WINDOWS\\inf\\oem3.inf"});
  ListResult list = FileList(am);
  EXPECT_TRUE(list.ok);
  EXPECT_EQ(list.text, std::string(kImage) + "\nC:\\WINDOWS\\system32\\e1000msg.dll\nC:\\WINDOWS\\inf\\oem3.inf");
  EXPECT_EQ(am.m.Handles().OpenedCount(kFileQueueHandle), 1);
  ExpectHandlesReleasedOnce(am);
}

TEST(GetDriverFileList, WithoutAServiceListsTheQueuedFilesAlone) {
  AdapterMachine am({"C:\\W\\a.sys", "C:\\W\\b.dll", "C:\\W\\c.hlp"});
  // A service stored as a DWORD gives no service path, so no image entry comes first.
  am.adapter.PropRaw(CM_DRP_SERVICE, REG_DWORD, {0, 0, 0, 0});
  ListResult list = FileList(am);
  EXPECT_TRUE(list.ok);
  EXPECT_EQ(list.text, "C:\\W\\a.sys\nC:\\W\\b.dll\nC:\\W\\c.hlp");
  ExpectHandlesReleasedOnce(am);
}

TEST(GetDriverFileList, SkipsAPathFoundInsideTheServicePath) {
  // "DRIVERS\E1000.sys" occurs inside kImage when case is ignored, so it is skipped.
  AdapterMachine am({"DRIVERS\\E1000.sys", "C:\\WINDOWS\\system32\\e1000msg.dll"});
  EXPECT_EQ(FileList(am).text, std::string(kImage) + "\nC:\\WINDOWS\\system32\\e1000msg.dll");
}

TEST(GetDriverFileList, SkipsAPathTooLongForTheQueueBufferAndKeepsLaterOnes) {
  // After a service path the queued files share 1024 bytes.
  const std::string too_long = "C:\\" + std::string(1020, 'x') + ".sys";
  AdapterMachine am({"C:\\W\\first.sys", too_long, "C:\\W\\later.dll"});
  EXPECT_EQ(FileList(am).text, std::string(kImage) + "\nC:\\W\\first.sys\nC:\\W\\later.dll");
}

TEST(GetDriverFileList, WithoutAServiceQueuedFilesMayFillTheWholeList) {
  // This path has 2007 characters; with no service path it still fits in the list.
  const std::string long_path = "C:\\" + std::string(2000, 'y') + ".sys";
  AdapterMachine am({long_path, "C:\\W\\b.dll"});
  am.adapter.Prop(CM_DRP_SERVICE, "absent");
  EXPECT_EQ(FileList(am).text, long_path + "\nC:\\W\\b.dll");
}

TEST(GetDriverFileList, FallsBackToTheServicePathWhenTheDriverFilesCannotBeLearnt) {
  struct Case {
    const char* name;
    std::function<void(AdapterMachine&)> change;
  };
  // Each case breaks one step on the way to the driver's files. The list falls back to kImage
  // alone and is still successful.
  const Case cases[] = {
      {"no InfPath", [](AdapterMachine& am) { am.m.Registry().Key(kAdapterDriverKey).Dword("InfPath", 0); }},
      {"no driver key name", [](AdapterMachine& am) { am.adapter.PropDword(CM_DRP_DRIVER, 1); }},
      {"another INF", [](AdapterMachine& am) { am.m.Registry().Key(kAdapterDriverKey).Sz("InfPath", "oem9.inf"); }},
      {"description differs", [](AdapterMachine& am) { am.driver.Description("Intel(R) PRO/100"); }},
      {"manufacturer differs", [](AdapterMachine& am) { am.driver.Manufacturer("Realtek"); }},
      {"provider differs", [](AdapterMachine& am) { am.driver.Provider("Another provider"); }},
      {"no provider in the driver key",
       [](AdapterMachine& am) { am.m.Registry().Key(kAdapterDriverKey).Dword("ProviderName", 0); }},
      {"installer refuses", [](AdapterMachine& am) { am.driver.RefusesInstallFiles(); }},
      {"the matching driver queues nothing", [](AdapterMachine& am) {
         // The original driver no longer matches. The added one differs from the driver key only
         // in letter case and is taken as the match, but it has no files to queue.
         am.driver.Description("another adapter");
         am.m.Devices().AddDriver("OEM3.INF").Description("Intel(R) PRO/1000 MT Network Connection")
             .Manufacturer("INTEL").Provider("intel");
       }},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh machine, so the change made by one case does not carry into the next.
    AdapterMachine am({"C:\\WINDOWS\\system32\\e1000msg.dll"});
    c.change(am);
    ListResult list = FileList(am);
    EXPECT_TRUE(list.ok) << c.name;
    EXPECT_EQ(list.text, kImage) << c.name;
    ExpectHandlesReleasedOnce(am);
  }
}

TEST(GetDriverFileList, WithoutTheSetupLibraryListsTheServicePathAlone) {
  // The second argument names SETUPAPI.DLL, and without the setup library only the service path
  // can be listed.
  AdapterMachine am({"C:\\WINDOWS\\system32\\e1000msg.dll"}, {"SETUPAPI.DLL"});
  ListResult list = FileList(am);
  EXPECT_TRUE(list.ok);
  EXPECT_EQ(list.text, kImage);
}

TEST(GetDriverFileList, WithNeitherServiceNorFilesIsFalseAndEmpty) {
  AdapterMachine am;
  am.adapter.Prop(CM_DRP_SERVICE, "absent");
  ListResult list = FileList(am);
  // With no service path and no queued files, the result is FALSE with an empty list.
  EXPECT_FALSE(list.ok);
  EXPECT_EQ(list.text, "");
  ExpectHandlesReleasedOnce(am);
}

TEST(GetDriverFileList, AnEmptyServiceImagePathIsNoPath) {
  struct Case {
    std::initializer_list<std::string_view> files;
    BOOL ok;
    const char* text;
  };
  const Case cases[] = {
      {{"C:\\W\\a.sys", "C:\\W\\b.dll"}, TRUE, "C:\\W\\a.sys\nC:\\W\\b.dll"},
      {{}, FALSE, ""},
  };
  for (const Case& c : cases) {
    AdapterMachine am(c.files);
    // An empty ImagePath adds no entry. Whether the result is TRUE then depends on the queued
    // files alone.
    am.m.Registry().Key(kAdapterServiceKey).Sz("ImagePath", "");
    ListResult list = FileList(am);
    EXPECT_EQ(list.ok, c.ok) << c.text;
    EXPECT_EQ(list.text, c.text);
    ExpectHandlesReleasedOnce(am);
  }
}

TEST(GetDriverFiles, IncludesDriversExcludedFromSelectionAndInstallsNothing) {
  AdapterMachine am({"C:\\W\\a.sys"});
  am.driver.ExcludedFromSelect();
  CCmApi api;
  char files[64];
  // The only driver is marked as excluded from selection, yet its files are still listed.
  EXPECT_TRUE(api.GetDriverFiles(am.adapter.Handle(), files, sizeof files));
  EXPECT_STREQ(files, "C:\\W\\a.sys");
  // The install parameters were put back without the queue (DI_NOVCP still
  // set, so the platform refused that), and no queue was ever committed.
  EXPECT_EQ(am.m.Calls("SetupDiSetDeviceInstallParamsA"), 3);
  EXPECT_EQ(am.m.Calls("SetupDiCallClassInstaller"), 1);
  ExpectHandlesReleasedOnce(am);
}

TEST(GetDriverFiles, AnUnknownDeviceGivesFalseWithAnEmptyOutput) {
  AdapterMachine am({"C:\\W\\a.sys"});
  CCmApi api;
  char files[64] = "stale";
  // The stale output is emptied. A device information set is still opened and released once, but
  // no file queue is opened.
  EXPECT_FALSE(api.GetDriverFiles(0, files, sizeof files));
  EXPECT_STREQ(files, "");
  EXPECT_EQ(am.m.Handles().OpenedCount(kDeviceInfoSetHandle), 1);
  EXPECT_EQ(am.m.Handles().OpenedCount(kFileQueueHandle), 0);
  ExpectHandlesReleasedOnce(am);
}

}  // namespace
}  // namespace tov::test
