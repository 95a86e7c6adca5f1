// JSON text for scripts and the web page, written as it goes: commas fall
// where they belong. Strings are bytes: each byte from 0x7F up stands for
// the character of that code, so that a stored name comes back byte for
// byte, and no byte a terminal could take for a command is left as it is.
#pragma once
#include <string>

namespace cli {

class JsonWriter {
  public:
    JsonWriter& raw(const std::string& s); // a value as it is: true, null
    JsonWriter& str(const std::string& s);
    JsonWriter& num(double n); // integers exactly up to 2^53
    JsonWriter& key(const char* k);
    JsonWriter& open(char c); // '{' or '['
    JsonWriter& close(char c);
    JsonWriter& item(); // before a value in an array
    // The text, valid until the next done(); the writer starts anew.
    const char* done();

  private:
    void comma();
    std::string text_, result_;
};

} // namespace cli
