/// The page's HTML with its style and script inline, made at build time from
/// the sources in page/ (see page/embed_page.cmake), in two parts: the text
/// before the page's data and the text after it.
#pragma once

#include <string_view>

namespace tovdump {

std::string_view PageBeforeData();
std::string_view PageAfterData();

}  // namespace tovdump
