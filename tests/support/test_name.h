// Names of parameterised test cases: GoogleTest takes letters, digits and
// underscores only.
#pragma once
#include <cctype>
#include <string>

inline std::string testName(std::string what) {
    for (char& c : what)
        if (!(std::isalnum(static_cast<unsigned char>(c)))) c = '_';
    return what;
}
