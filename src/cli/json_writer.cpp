/*
 * Builds JSON by appending to one string. No stack of open brackets is kept: comma() judges from
 * the last character whether a separator is due. key, open and item ask for it, but raw, str and
 * num do not, so a bare value in an array needs item() first, and the caller must close what it
 * opened.
 */
#include "cli/json_writer.h"

#include <cstdio>

namespace cli {

JsonWriter& JsonWriter::raw(const std::string& s) {
    text_ += s;
    return *this;
}

JsonWriter& JsonWriter::str(const std::string& s) {
    text_ += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            text_ += '\\';
            text_ += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            text_ += u;
        } else {
            text_ += char(c);
        }
    }
    text_ += '"';
    return *this;
}

JsonWriter& JsonWriter::num(double n) {
    char b[32];
    std::snprintf(b, sizeof b, "%.17g", n);
    text_ += b;
    return *this;
}

JsonWriter& JsonWriter::key(const char* k) {
    comma();
    str(k);
    text_ += ':';
    return *this;
}

JsonWriter& JsonWriter::open(char c) {
    comma();
    text_ += c;
    return *this;
}

JsonWriter& JsonWriter::close(char c) {
    text_ += c;
    return *this;
}

JsonWriter& JsonWriter::item() {
    comma();
    return *this;
}

const char* JsonWriter::done() {
    // The copy keeps the returned pointer valid while the next text is being written.
    result_ = text_;
    text_.clear();
    return result_.c_str();
}

void JsonWriter::comma() {
    if (!text_.empty() && text_.back() != '{' && text_.back() != '[' && text_.back() != ':')
        text_ += ',';
}

} // namespace cli
