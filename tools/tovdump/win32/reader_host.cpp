// Windows: file names on the command line are in the ANSI code page, and the
// archive converts UTF-16 texts with the thread's code page, which the
// system sets; nothing to install. Hashes come from the system's
// cryptographic provider (the AES provider is the one that has SHA-256).
#include "tools/tovdump/reader_host.h"

#include <wincrypt.h>

namespace tovdump {

struct ReaderHost::State {};

ReaderHost::ReaderHost(CodePage) {}
ReaderHost::~ReaderHost() = default;

std::basic_string<WCHAR> ReaderHost::StorageName(const std::string& strPath) const {
  int n = MultiByteToWideChar(CP_ACP, 0, strPath.c_str(), -1, nullptr, 0);
  std::basic_string<WCHAR> name(n > 0 ? n : 1, WCHAR{0});
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, strPath.c_str(), -1, name.data(), n);
  return name;
}

std::string ReaderHost::TakeStorageMessages() { return {}; }

std::string ReaderHost::Sha256Hex(const uint8_t* pBytes, size_t nCount) {
  HCRYPTPROV hProv = 0;
  if (!CryptAcquireContextA(&hProv, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return {};
  std::string text;
  HCRYPTHASH hHash = 0;
  if (CryptCreateHash(hProv, CALG_SHA_256, 0, 0, &hHash)) {
    // CryptHashData takes at most 4 GiB less one byte at a time.
    bool bHashed = true;
    for (size_t nDone = 0; bHashed && nDone < nCount;) {
      const DWORD nPiece = static_cast<DWORD>(nCount - nDone < 0x40000000 ? nCount - nDone : 0x40000000);
      bHashed = CryptHashData(hHash, pBytes + nDone, nPiece, 0) != FALSE;
      nDone += nPiece;
    }
    BYTE digest[32];
    DWORD cbDigest = sizeof digest;
    if (bHashed && CryptGetHashParam(hHash, HP_HASHVAL, digest, &cbDigest, 0) && cbDigest == sizeof digest) {
      static constexpr char kDigits[] = "0123456789abcdef";
      for (BYTE b : digest) text += {kDigits[b >> 4], kDigits[b & 0xF]};
    }
    CryptDestroyHash(hHash);
  }
  CryptReleaseContext(hProv, 0);
  return text;
}

}  // namespace tovdump
