// How the Linux compound-file writer puts a file in place: under a temporary
// name until the root storage commits, then under its own, keeping what the
// file it replaces was; and how creating one fails. Linux only.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage_sample.h"

namespace {

namespace fs = std::filesystem;
using tov::test::WriteSample;

class FileInPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (std::string("tov-storage-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::u16string Name(const std::string& file) const {
    std::string path = (dir_ / file).string();
    return std::u16string(path.begin(), path.end());
  }
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Opens(const std::string& file) const {
    IStorage* storage = nullptr;
    HRESULT hr = StgOpenStorage(reinterpret_cast<const WCHAR*>(Name(file).c_str()), nullptr,
                                STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage);
    if (storage != nullptr) storage->Release();
    return hr == S_OK;
  }

  fs::path dir_;
};

IStorage* Create(const std::u16string& name) {
  IStorage* storage = nullptr;
  HRESULT hr = StgCreateStorageEx(reinterpret_cast<const WCHAR*>(name.c_str()),
                                  STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, STGFMT_STORAGE, 0,
                                  nullptr, nullptr, IID_IStorage, reinterpret_cast<void**>(&storage));
  EXPECT_EQ(hr, S_OK);
  return storage;
}

TEST_F(FileInPlace, TheFileTakesItsNameWhenCommitted) {
  IStorage* storage = Create(Name("report.dat"));
  ASSERT_NE(storage, nullptr);
  IStream* stream = nullptr;
  ASSERT_EQ(storage->CreateStream(reinterpret_cast<const WCHAR*>(u"DevMan"),
                                  STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream),
            S_OK);
  ASSERT_EQ(stream->Write("abc", 3, nullptr), S_OK);
  // The directory is written with the file: not while a stream is open.
  EXPECT_EQ(storage->Commit(STGC_DEFAULT), STG_E_ACCESSDENIED);
  stream->Release();
  std::vector<std::string> before = Left();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_NE(before[0], "report.dat") << "only a temporary file until the commit";

  EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
  EXPECT_EQ(Left(), std::vector<std::string>{"report.dat"});
  EXPECT_TRUE(Opens("report.dat")) << "whole before the storage is released";
  EXPECT_EQ(storage->CreateStream(reinterpret_cast<const WCHAR*>(u"Services"),
                                  STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream),
            STG_E_REVERTED);
  EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
  storage->Release();
  EXPECT_EQ(Left(), std::vector<std::string>{"report.dat"});
  EXPECT_TRUE(Opens("report.dat"));
}

TEST_F(FileInPlace, AReplacedFileKeepsItsPermissionsAndItsLink) {
  { std::ofstream(dir_ / "target.dat") << "earlier"; }
  fs::permissions(dir_ / "target.dat", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("target.dat", dir_ / "link.dat");
  ASSERT_EQ(WriteSample(Name("link.dat")), S_OK);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.dat"));
  EXPECT_TRUE(Opens("target.dat"));
  EXPECT_EQ(fs::status(dir_ / "target.dat").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Left(), (std::vector<std::string>{"link.dat", "target.dat"}));
}

TEST_F(FileInPlace, ANewFileHasThePermissionsOfANewFile) {
  mode_t previous = umask(027);
  HRESULT hr = WriteSample(Name("report.dat"));
  umask(previous);
  ASSERT_EQ(hr, S_OK);
  struct stat st = {};
  ASSERT_EQ(stat((dir_ / "report.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Creation fails as on the platform, and leaves the folder as it was.
TEST_F(FileInPlace, CreationFailsForAMissingFolderAFolderOrAThingThatIsNoFile) {
  fs::create_directory(dir_ / "folder");
  { std::ofstream(dir_ / "plain.txt") << "text"; }
  const struct {
    std::string path;
    HRESULT hr;
  } cases[] = {
      {(dir_ / "missing" / "report.dat").string(), STG_E_PATHNOTFOUND},
      {(dir_ / "plain.txt" / "report.dat").string(), STG_E_PATHNOTFOUND},
      {(dir_ / "folder").string(), STG_E_ACCESSDENIED},
      {"/dev/null", STG_E_ACCESSDENIED},
  };
  for (const auto& c : cases) {
    std::u16string name(c.path.begin(), c.path.end());
    IStorage* storage = nullptr;
    EXPECT_EQ(StgCreateStorageEx(reinterpret_cast<const WCHAR*>(name.c_str()),
                                 STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, STGFMT_STORAGE, 0,
                                 nullptr, nullptr, IID_IStorage, reinterpret_cast<void**>(&storage)),
              c.hr)
        << c.path;
    EXPECT_EQ(storage, nullptr);
  }
  EXPECT_EQ(Left(), (std::vector<std::string>{"folder", "plain.txt"}));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

}  // namespace
