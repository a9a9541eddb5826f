// One iconv conversion, closed with its owner.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace platform {

class Iconv {
public:
    // Throws when the C library has no conversion from one charset to the other.
    Iconv(const std::string& to, const std::string& from);
    ~Iconv() { ::iconv_close(handle_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // The whole text, converted. A character the target charset lacks, and an
    // invalid or cut-off sequence, becomes the replacement, an ASCII character.
    std::string Convert(std::string_view text, char replacement);

private:
    iconv_t handle_;
    std::string to_;
    std::string from_;
};

}  // namespace platform
