// How the Linux compound-file writer puts a file in place: under a temporary
// name until the root storage commits, then under its own, keeping what the
// file it replaces was; how creating one fails; and what a disk that fills up
// leaves. Linux only.
#include <gsf/gsf-output.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/src/storage_gsf.h"
#include "storage_sample.h"
#include "tests/platform/allocation_walk.h"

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

  std::string Contents(const std::string& file) const {
    std::ifstream in(dir_ / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

// Files of this process may grow to `bytes` and no further while it lives: a
// write beyond fails with EFBIG, as a write on a full disk fails with ENOSPC,
// without a disk to fill.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {bytes, saved_.rlim_max};
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_ = {};
  void (*previous_)(int) = nullptr;
  bool ok_ = false;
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

// A file that does not fit its disk: the failure shows at the write that
// meets it, or, for streams small enough to stay in memory, only at the
// commit; either way the commit fails, the earlier file stays byte for byte
// and nothing is left beside it.
TEST_F(FileInPlace, AFileThatDoesNotFitIsNotCompletedAndTheEarlierOneStays) {
  const std::string earlier(3000, 'e');
  const struct {
    const char* what;
    size_t stream_bytes;
    bool write_fails;
  } cases[] = {
      {"small streams, kept in memory until the commit", 100, false},
      {"a large stream", 64 * 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(dir_ / "report.dat", std::ios::binary) << earlier; }
    IStorage* storage = Create(Name("report.dat"));
    ASSERT_NE(storage, nullptr);
    HRESULT written = S_OK;
    HRESULT committed = S_OK;
    {
      FileSizeLimit limit(2048);
      ASSERT_TRUE(limit.ok());
      IStream* stream = nullptr;
      ASSERT_EQ(storage->CreateStream(reinterpret_cast<const WCHAR*>(u"DevMan"),
                                      STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream),
                S_OK);
      const std::string bytes(c.stream_bytes, 'x');
      for (size_t at = 0; at < bytes.size() && written == S_OK; at += 512) {
        written = stream->Write(bytes.data() + at, static_cast<ULONG>(std::min<size_t>(512, bytes.size() - at)),
                                nullptr);
      }
      stream->Release();
      committed = storage->Commit(STGC_DEFAULT);
    }
    EXPECT_EQ(written, c.write_fails ? STG_E_MEDIUMFULL : S_OK);
    EXPECT_EQ(committed, STG_E_MEDIUMFULL);
    EXPECT_EQ(storage->Commit(STGC_DEFAULT), STG_E_MEDIUMFULL) << "the outcome stays";
    storage->Release();
    EXPECT_EQ(Left(), std::vector<std::string>{"report.dat"});
    EXPECT_EQ(Contents("report.dat"), earlier);
  }
}

// Memory running out at any allocation of a replacement: the earlier file
// stays as it was or the new one is whole, nothing else is left in the
// folder, and nothing is left behind in memory (LeakSanitizer, in the
// sanitizer build, fails the program for what a failure leaked).
TEST_F(FileInPlace, MemoryRunningOutLeavesTheEarlierFileOrTheNewOne) {
  const std::string earlier = "an earlier report";
  const std::u16string name = Name("report.dat");
  { std::ofstream(dir_ / "report.dat", std::ios::binary) << earlier; }
  tov::test::WalkAllocationFailures(
      [&] {
        IStorage* storage = nullptr;
        if (StgCreateStorageEx(reinterpret_cast<const WCHAR*>(name.c_str()),
                               STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, STGFMT_STORAGE, 0, nullptr,
                               nullptr, IID_IStorage, reinterpret_cast<void**>(&storage)) != S_OK) {
          return;
        }
        IStream* stream = nullptr;
        if (storage->CreateStream(reinterpret_cast<const WCHAR*>(u"DevMan"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                  0, 0, &stream) == S_OK) {
          stream->Write("abc", 3, nullptr);
          stream->Release();
        }
        storage->Commit(STGC_DEFAULT);
        storage->Release();
      },
      [&](long long n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Left(), std::vector<std::string>{"report.dat"});
        if (Contents("report.dat") != earlier) EXPECT_TRUE(Opens("report.dat"));
        { std::ofstream(dir_ / "report.dat", std::ios::binary | std::ios::trunc) << earlier; }
      });
}

// libgsf reports a failed write of a file in its own error domain with the
// system's errno, and a file it could not open as one of GLib's file errors.
TEST(StorageErrors, LibgsfAndGLibFileErrorsAreSaidAsStorageErrors) {
  const struct {
    GQuark domain;
    int code;
    HRESULT hr;
  } cases[] = {
      {gsf_output_error_id(), ENOSPC, STG_E_MEDIUMFULL},
      {gsf_output_error_id(), EDQUOT, STG_E_MEDIUMFULL},
      {gsf_output_error_id(), ENOENT, STG_E_PATHNOTFOUND},
      {gsf_output_error_id(), EACCES, STG_E_ACCESSDENIED},
      {gsf_output_error_id(), EIO, STG_E_WRITEFAULT},
      {gsf_output_error_id(), 0, E_FAIL},
      {G_FILE_ERROR, G_FILE_ERROR_NOSPC, STG_E_MEDIUMFULL},
      {G_FILE_ERROR, G_FILE_ERROR_NOENT, STG_E_PATHNOTFOUND},
      {G_FILE_ERROR, G_FILE_ERROR_NOTDIR, STG_E_PATHNOTFOUND},
      {G_FILE_ERROR, G_FILE_ERROR_ACCES, STG_E_ACCESSDENIED},
      {G_FILE_ERROR, G_FILE_ERROR_ROFS, STG_E_ACCESSDENIED},
      {G_FILE_ERROR, G_FILE_ERROR_ISDIR, STG_E_ACCESSDENIED},
      {G_FILE_ERROR, G_FILE_ERROR_NOMEM, STG_E_INSUFFICIENTMEMORY},
      {G_FILE_ERROR, G_FILE_ERROR_NAMETOOLONG, STG_E_INVALIDNAME},
      {G_FILE_ERROR, G_FILE_ERROR_IO, E_FAIL},
      {g_quark_from_static_string("another-domain"), ENOSPC, E_FAIL},
  };
  for (const auto& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "failed");
    EXPECT_EQ(tov::posix::StorageErrorFromGError(error, E_FAIL), c.hr)
        << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
  EXPECT_EQ(tov::posix::StorageErrorFromGError(nullptr, E_FAIL), E_FAIL);
}

}  // namespace
