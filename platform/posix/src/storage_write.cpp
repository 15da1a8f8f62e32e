// Compound files written through libgsf's MS-OLE writer into a file that
// takes the place of the one of its name only once it is whole. The writer
// makes 512-byte sectors, streams in the order they were created, no class
// id. libgsf keeps a stream of less than 4096 bytes in memory until the file
// is closed, so a full disk may show only when the file is completed.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <unistd.h>

#include <memory>
#include <new>
#include <string>

#include "platform/posix/src/fault_injection.h"
#include "platform/posix/src/file_replacement.h"
#include "platform/posix/src/storage_gsf.h"
#include "win32_api.h"

using tov::posix::FileReplacement;
using tov::posix::RefCounted;

namespace {

// The storage error for a failed write of the file, S_OK while none failed.
HRESULT DeviceError(GsfOutput* sink) {
  const GError* error = gsf_output_error(sink);
  return error != nullptr ? tov::posix::StorageErrorFromGError(error, STG_E_WRITEFAULT) : S_OK;
}

// The root storage of a file being written. Streams keep it alive, so a
// file released without a commit is completed only after its last stream.
class WriteStorage final : public RefCounted<IStorage> {
 public:
  // Takes over the file and one reference to each libgsf object.
  WriteStorage(FileReplacement* file, GsfOutput* sink, GsfOutfile* root)
      : file_(file), sink_(sink), root_(root) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (riid != IID_IStorage) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IStorage*>(this);
    return S_OK;
  }
  HRESULT CreateStream(const OLECHAR* name, DWORD, DWORD, DWORD, IStream** stream) override;
  HRESULT OpenStream(const OLECHAR*, void*, DWORD, DWORD, IStream** stream) override {
    if (stream != nullptr) *stream = nullptr;
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** e) override {
    if (e != nullptr) *e = nullptr;
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT Commit(DWORD) override {
    if (finished_) return result_;
    // The directory is written when the file is completed: a stream still
    // open would be left out of it.
    if (open_streams_ != 0) return STG_E_ACCESSDENIED;
    DWORD fault = 0;
    if (tov::posix::FaultFires("IStorage::Commit", &fault)) {
      Finish(/*keep=*/false);
      result_ = static_cast<HRESULT>(fault);
    } else {
      result_ = Finish(/*keep=*/true);
    }
    return result_;
  }

  /// Why the file can take no more bytes: S_OK while its writes succeed.
  HRESULT Failure() const { return DeviceError(sink_); }
  void StreamOpened() { ++open_streams_; }
  void StreamClosed() { --open_streams_; }

 private:
  ~WriteStorage() override {
    if (!finished_) Finish(/*keep=*/true);
    g_object_unref(root_);
    g_object_unref(sink_);
  }

  // Writes the directory and the sector tables and puts the file in place
  // (or, not to keep it, removes it); the file's outcome.
  HRESULT Finish(bool keep) {
    finished_ = true;
    bool closed = gsf_output_close(GSF_OUTPUT(root_));
    HRESULT hr = Failure();
    if (SUCCEEDED(hr) && !closed) hr = STG_E_WRITEFAULT;
    if (!keep || FAILED(hr)) {
      file_->Abandon();
      return hr;
    }
    return file_->Commit();
  }

  std::unique_ptr<FileReplacement> file_;
  GsfOutput* sink_;
  GsfOutfile* root_;
  int open_streams_ = 0;
  bool finished_ = false;
  HRESULT result_ = S_OK;
};

class WriteStream final : public RefCounted<IStream> {
 public:
  WriteStream(WriteStorage* owner, GsfOutput* out) : owner_(owner), out_(out) {
    owner_->AddRef();
    owner_->StreamOpened();
  }
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  HRESULT Read(void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  HRESULT Write(const void* pv, ULONG cb, ULONG* written) override {
    if (written != nullptr) *written = 0;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    DWORD fault = 0;
    if (tov::posix::FaultFires("IStream::Write", &fault)) return static_cast<HRESULT>(fault);
    // libgsf goes on after a failed write of the file; the bytes are lost
    // all the same, so the failure is this write's.
    bool accepted = gsf_output_write(out_, cb, static_cast<const guint8*>(pv));
    HRESULT failure = owner_->Failure();
    if (FAILED(failure)) return failure;
    if (!accepted) return STG_E_WRITEFAULT;
    if (written != nullptr) *written = cb;
    return S_OK;
  }
  HRESULT Stat(STATSTG* st, DWORD) override {
    if (st == nullptr) return STG_E_INVALIDPOINTER;
    st->pwcsName = nullptr;
    st->type = STGTY_STREAM;
    st->cbSize.QuadPart = static_cast<ULONGLONG>(gsf_output_size(out_));
    return S_OK;
  }

 private:
  ~WriteStream() override {
    gsf_output_close(out_);
    g_object_unref(out_);
    owner_->StreamClosed();
    owner_->Release();
  }
  WriteStorage* owner_;
  GsfOutput* out_;
};

HRESULT WriteStorage::CreateStream(const OLECHAR* name, DWORD, DWORD, DWORD, IStream** stream) {
  if (stream == nullptr) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  if (finished_) return STG_E_REVERTED;
  std::string utf8;
  if (!tov::posix::ToUtf8(name, utf8) || utf8.empty() || utf8.size() > 31) return STG_E_INVALIDNAME;
  DWORD fault = 0;
  if (tov::posix::FaultFires("IStorage::CreateStream", &fault)) return static_cast<HRESULT>(fault);
  // A file whose device failed can no longer be completed.
  HRESULT failure = Failure();
  if (FAILED(failure)) return failure;
  GsfOutput* out = gsf_outfile_new_child(root_, utf8.c_str(), FALSE);
  if (out == nullptr) return STG_E_INSUFFICIENTMEMORY;
  WriteStream* made = new (std::nothrow) WriteStream(this, out);
  if (made == nullptr) {
    gsf_output_close(out);
    g_object_unref(out);
    return STG_E_INSUFFICIENTMEMORY;
  }
  *stream = made;
  return S_OK;
}

}  // namespace

HRESULT StgCreateStorageEx(const WCHAR* pwcsName, DWORD grfMode, DWORD stgfmt, DWORD,
                           void*, PSECURITY_DESCRIPTOR, REFIID riid, void** ppObjectOpen) {
  if (ppObjectOpen == nullptr) return STG_E_INVALIDPOINTER;
  *ppObjectOpen = nullptr;
  if (stgfmt != STGFMT_STORAGE || riid != IID_IStorage) return STG_E_INVALIDFUNCTION;
  if ((grfMode & (STGM_WRITE | STGM_READWRITE)) == 0) return STG_E_INVALIDFLAG;
  DWORD fault = 0;
  if (tov::posix::FaultFires("StgCreateStorageEx", &fault)) return static_cast<HRESULT>(fault);
  std::string path;
  try {
    if (pwcsName == nullptr) {
      char temp[] = "./~tovXXXXXX";
      int fd = mkstemp(temp);
      if (fd < 0) return STG_E_ACCESSDENIED;
      close(fd);
      path = temp;
    } else if (!tov::posix::ToUtf8(pwcsName, path) || path.empty()) {
      return STG_E_INVALIDNAME;
    }
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  // Without STGM_CREATE an existing file is an error, as on the platform.
  if ((grfMode & STGM_CREATE) == 0 && pwcsName != nullptr && access(path.c_str(), F_OK) == 0) {
    return STG_E_FILEALREADYEXISTS;
  }
  std::unique_ptr<FileReplacement> file;
  HRESULT hr = FileReplacement::Open(path, &file);
  if (FAILED(hr)) return hr;
  tov::posix::InitGsf();
  // The file stays ours: libgsf only flushes it when the compound file is
  // closed, and the storage decides whether it takes its name.
  GsfOutput* sink = gsf_output_stdio_new_FILE(path.c_str(), file->file(), TRUE);
  GsfOutfile* root = sink != nullptr ? gsf_outfile_msole_new(sink) : nullptr;
  WriteStorage* storage =
      root != nullptr ? new (std::nothrow) WriteStorage(file.get(), sink, root) : nullptr;
  if (storage == nullptr) {
    // The file is removed when `file` goes.
    if (root != nullptr) g_object_unref(root);
    if (sink != nullptr) g_object_unref(sink);
    return STG_E_INSUFFICIENTMEMORY;
  }
  file.release();
  *ppObjectOpen = static_cast<IStorage*>(storage);
  return S_OK;
}
