/*
 * Parses JSON by recursive descent into a tree of Json values. parseJson starts a Reader at byte
 * 0; value() chooses a branch by the next character and calls itself for array items and object
 * fields. All the helpers advance the one position `at`, which fail() puts into its message.
 */
#include "json_value.h"

#include <stdexcept>

namespace packtest {

namespace {

struct Reader {
    const std::string& t;
    size_t at = 0;

    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error("JSON: " + what + " at byte " + std::to_string(at));
    }
    void blanks() {
        while (at < t.size() && (t[at] == ' ' || t[at] == '\n' || t[at] == '\t' || t[at] == '\r'))
            at++;
    }
    bool take(char c) {
        blanks();
        if (at < t.size() && t[at] == c) {
            at++;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail(std::string("'") + c + "' expected");
    }
    // Moves on only when the whole word matches, so a failed try leaves the position for the next
    // one.
    bool word(const char* w) {
        std::string s = w;
        if (t.compare(at, s.size(), s) != 0) return false;
        at += s.size();
        return true;
    }
    std::string str() {
        expect('"');
        std::string s;
        for (;;) {
            if (at >= t.size()) fail("unterminated string");
            char c = t[at++];
            if (c == '"') return s;
            // Where char is signed, bytes from 0x80 up would be negative and fail this test
            // without the cast.
            if (uint8_t(c) < 0x20) fail("raw control byte in a string");
            if (c != '\\') {
                s += c;
                continue;
            }
            // A backslash at the very end gives 0, which is no known escape and so ends in fail().
            char e = at < t.size() ? t[at++] : 0;
            if (e == 'u') {
                if (at + 4 > t.size()) fail("short \\u escape");
                unsigned long code = std::stoul(t.substr(at, 4), nullptr, 16);
                at += 4;
                if (code > 0xFF) fail("\\u escape above 0xff");
                s += char(code);
            } else if (e == '"' || e == '\\' || e == '/') {
                s += e;
            } else {
                fail("unknown escape");
            }
        }
    }
    Json value() {
        blanks();
        Json v;
        if (at >= t.size()) fail("value expected");
        char c = t[at];
        if (c == '{') {
            v.kind = Json::object;
            at++;
            // The empty object is settled here, so a key must follow every comma: {"a":1,} fails
            // in str(). A key that comes twice keeps its last value.
            if (take('}')) return v;
            do {
                blanks();
                std::string key = str();
                expect(':');
                v.fields[key] = value();
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            v.kind = Json::array;
            at++;
            if (take(']')) return v;
            do v.items.push_back(value());
            while (take(','));
            expect(']');
        } else if (c == '"') {
            v.kind = Json::string;
            v.s = str();
        } else if (word("null")) {
        } else if (word("true") || word("false")) {
            v.kind = Json::boolean;
            // The letter before the final e tells them apart: u in true, s in false.
            v.flag = t[at - 1] == 'e' && t[at - 2] == 'u';
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = Json::number;
            size_t used = 0;
            // Stops at the first byte that is no digit: "1.5" gives 1 and leaves ".5", which the
            // caller then rejects. A number beyond 64 bits makes stoll throw.
            v.n = std::stoll(t.substr(at), &used);
            at += used;
        } else {
            fail("value expected");
        }
        return v;
    }
};

} // namespace

const Json& Json::operator[](const std::string& key) const {
    auto f = fields.find(key);
    if (kind != object || f == fields.end()) throw std::runtime_error("JSON: no field " + key);
    return f->second;
}

Json parseJson(const std::string& text) {
    Reader r{text};
    Json v = r.value();
    r.blanks();
    if (r.at != text.size()) r.fail("trailing bytes");
    return v;
}

} // namespace packtest
