// A small JSON reader for checking what korval writes for scripts: objects,
// arrays, strings (with \u escapes up to \u00ff taken as one byte), whole
// numbers, true, false and null. Anything else, or trailing bytes, throws.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace packtest {

struct Json {
    enum Kind { null, boolean, number, string, array, object } kind = null;
    bool flag = false;
    int64_t n = 0;
    std::string s;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // The field `key` of an object; throws when there is none.
    const Json& operator[](const std::string& key) const;
};

Json parseJson(const std::string& text);

} // namespace packtest
