// One iconv conversion, closed with its owner.
#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace platform {

class Iconv {
public:
    Iconv(const std::string& to, const std::string& from)
        : handle_(::iconv_open(to.c_str(), from.c_str())) {
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("No conversion from " + from + " to " + to);
        }
    }
    ~Iconv() { ::iconv_close(handle_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

}  // namespace platform
