// Compound files read through libgsf's MS-OLE reader.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/src/storage_gsf.h"
#include "win32_api.h"

using tov::posix::InitGsf;
using tov::posix::RefCounted;
using tov::posix::ToUtf8;

namespace {

// Returns a name allocated with CoTaskMemAlloc, which the caller frees with CoTaskMemFree, or null
// when the UTF-8 does not convert or memory runs short; the first conversion call only measures,
// counting the NUL.
LPOLESTR CopyName(const char* utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 0) return nullptr;
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(WCHAR) * static_cast<size_t>(n)));
  if (out != nullptr) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out, n);
  return out;
}

// A read-only stream over one libgsf input; it owns the input reference it is given and drops it
// on destruction.
class ReadStream final : public RefCounted<IStream> {
 public:
  ReadStream(GsfInput* in, std::string name) : in_(in), name_(std::move(name)) {}
  // No interface is granted through QueryInterface; holders use the pointer they were handed.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
    if (read != nullptr) *read = 0;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    gsf_off_t left = gsf_input_remaining(in_);
    // Reads are clamped to what remains: with 10 bytes left and cb 64, 10 are read and S_OK is
    // returned; at the end, 0 bytes are read and S_OK is still returned.
    size_t n = left < static_cast<gsf_off_t>(cb) ? static_cast<size_t>(left) : cb;
    if (n > 0 && gsf_input_read(in_, n, static_cast<guint8*>(pv)) == nullptr) {
      return STG_E_READFAULT;
    }
    if (read != nullptr) *read = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  HRESULT Stat(STATSTG* st, DWORD flag) override {
    if (st == nullptr) return STG_E_INVALIDPOINTER;
    // STATFLAG_NONAME skips the allocation; otherwise the caller owns pwcsName, which may be null
    // if it could not be made.
    st->pwcsName = flag == STATFLAG_NONAME ? nullptr : CopyName(name_.c_str());
    st->type = STGTY_STREAM;
    st->cbSize.QuadPart = static_cast<ULONGLONG>(gsf_input_size(in_));
    return S_OK;
  }

 private:
  ~ReadStream() override { g_object_unref(in_); }
  GsfInput* in_;
  std::string name_;
};

// Hands out a list of elements taken when the enumerator was made; next_ keeps the position across
// calls.
class ElementEnum final : public RefCounted<IEnumSTATSTG> {
 public:
  struct Element {
    std::string name;
    DWORD type;
    ULONGLONG size;
  };
  explicit ElementEnum(std::vector<Element> elements) : elements_(std::move(elements)) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  HRESULT Next(ULONG celt, STATSTG* out, ULONG* fetched) override {
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    for (; n < celt && next_ < elements_.size(); ++n, ++next_) {
      const Element& e = elements_[next_];
      out[n].pwcsName = CopyName(e.name.c_str());
      out[n].type = e.type;
      out[n].cbSize.QuadPart = e.size;
    }
    if (fetched != nullptr) *fetched = n;
    // Returning fewer than asked gives S_FALSE: with 3 elements, Next(2) returns 2 and S_OK, and
    // the following Next(2) returns 1 and S_FALSE.
    return n == celt ? S_OK : S_FALSE;
  }

 private:
  std::vector<Element> elements_;
  size_t next_ = 0;
};

// The read-only root storage of an opened compound file; it owns the reference to the root infile.
class ReadStorage final : public RefCounted<IStorage> {
 public:
  explicit ReadStorage(GsfInfile* root) : root_(root) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    // Only IStorage is granted, and the AddRef made before handing it out is balanced by the
    // caller's Release.
    if (riid != IID_IStorage) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IStorage*>(this);
    return S_OK;
  }
  // The storage is open only for reading, so creating streams and committing are both refused.
  HRESULT CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream** stream) override {
    if (stream != nullptr) *stream = nullptr;
    return STG_E_ACCESSDENIED;
  }
  HRESULT Commit(DWORD) override { return STG_E_ACCESSDENIED; }
  HRESULT OpenStream(const OLECHAR* name, void*, DWORD, DWORD, IStream** stream) override {
    if (stream == nullptr) return STG_E_INVALIDPOINTER;
    *stream = nullptr;
    std::string utf8;
    if (!ToUtf8(name, utf8)) return STG_E_INVALIDNAME;
    GsfInput* child = gsf_infile_child_by_name(root_, utf8.c_str());
    if (child == nullptr) return STG_E_FILENOTFOUND;
    // A child that is itself an infile with a child count is a storage, not a stream, so opening
    // it as a stream drops the reference and reports not found.
    if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
      g_object_unref(child);
      return STG_E_FILENOTFOUND;
    }
    *stream = new ReadStream(child, utf8);
    return S_OK;
  }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    std::vector<ElementEnum::Element> elements;
    // Names, types and sizes are read up front and each child is released at once, so the
    // enumerator holds no libgsf objects.
    int count = gsf_infile_num_children(root_);
    for (int i = 0; i < count; ++i) {
      GsfInput* child = gsf_infile_child_by_index(root_, i);
      // A child that cannot be opened is left out of the list.
      if (child == nullptr) continue;
      bool storage = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
      elements.push_back({gsf_infile_name_by_index(root_, i), DWORD(storage ? STGTY_STORAGE : STGTY_STREAM),
                          static_cast<ULONGLONG>(gsf_input_size(child))});
      g_object_unref(child);
    }
    *out = new ElementEnum(std::move(elements));
    return S_OK;
  }

 private:
  ~ReadStorage() override { g_object_unref(root_); }
  GsfInfile* root_;
};

}  // namespace

// Plain malloc and free, so memory from one must be given back through the other.
void* CoTaskMemAlloc(size_t cb) { return std::malloc(cb); }
void CoTaskMemFree(void* pv) { std::free(pv); }

HRESULT StgOpenStorage(const WCHAR* pwcsName, IStorage*, DWORD, SNB, DWORD,
                       IStorage** ppstgOpen) {
  if (ppstgOpen == nullptr) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  std::string path;
  // An empty name is refused, as is one that does not convert.
  if (!ToUtf8(pwcsName, path) || path.empty()) return STG_E_INVALIDNAME;
  InitGsf();
  GError* error = nullptr;
  GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
  if (input == nullptr) {
    // A missing file is one not found; other causes as for writing.
    HRESULT hr = tov::posix::StorageErrorFromGError(error, STG_E_ACCESSDENIED);
    if (error != nullptr && error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT) {
      hr = STG_E_FILENOTFOUND;
    }
    if (error != nullptr) g_error_free(error);
    return hr;
  }
  GsfInfile* root = gsf_infile_msole_new(input, &error);
  // The input is released straight away; only the MS-OLE reader is kept, and the new ReadStorage
  // owns it.
  g_object_unref(input);
  if (root == nullptr) {
    if (error != nullptr) g_error_free(error);
    // A file that opens but is not a compound file reports a bad header, and the GError detail is
    // dropped.
    return STG_E_INVALIDHEADER;
  }
  *ppstgOpen = new ReadStorage(root);
  return S_OK;
}
