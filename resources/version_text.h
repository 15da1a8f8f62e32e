/// The string values of the program's version resource, from
/// resources/version.inc, for programs that print their version.
#pragma once

#include <string_view>

namespace tov {

/// The value of version string `name` ("ProductVersion", "FileVersion", ...),
/// or nullptr when the resource has no such string.
constexpr const char* VersionStringText(std::string_view name) {
#define TOV_VERSION_STRING(key, text) \
  if (name == key) return text;
#include "resources/version.inc"
#undef TOV_VERSION_STRING
  return nullptr;
}

/// The product's version as the version resource states it ("1.1.01.0").
constexpr const char* kProductVersionText = VersionStringText("ProductVersion");
static_assert(kProductVersionText != nullptr, "the version resource names no ProductVersion");

}  // namespace tov
