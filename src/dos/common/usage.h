// What the extractor says instead of extracting: asked with --help or
// --version, or given more words than a DOS command tail holds. Only hosts
// whose users expect these words answer them; DOS keeps its command line as
// it is.
#pragma once
#include <stdint.h>

namespace dos::common {

enum HelpRequest : uint8_t { noHelpRequest, helpRequest, versionRequest };

// The first of --help and --version among the words, as whole words.
HelpRequest helpRequested(int count, const char* const* words);

// "usage: ", the program's name as it was run, then usageText.
extern const char usageLead[];
extern const char usageText[];
extern const char versionText[];
// The words would not fit a DOS command tail: nothing is extracted.
extern const char tooLongText[];

} // namespace dos::common
