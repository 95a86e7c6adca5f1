// The line every run begins with. korval also knows its own extractors by it,
// which is why it stands alone, apart from the console.
#pragma once

namespace front {

inline constexpr char bannerText[] = "KORVAL SFX 2.18 self-extracting archive\r\n\n";

} // namespace front
