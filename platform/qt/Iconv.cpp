#include "Iconv.h"

#include <cerrno>
#include <stdexcept>

namespace platform {

namespace {

// A UTF-8 lead byte and the continuation bytes that follow it, as many as the
// lead asks for: a broken sequence takes no good text with it.
std::size_t utf8SequenceLength(const char* sequence, std::size_t left) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t length = 1;
    while (length < expected && length < left &&
           (static_cast<unsigned char>(sequence[length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

}  // namespace

Iconv::Iconv(const std::string& to, const std::string& from)
    : handle_(::iconv_open(to.c_str(), from.c_str())), to_(to), from_(from) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("No conversion from " + from + " to " + to);
    }
}

std::string Iconv::Convert(std::string_view text, char replacement) {
    ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // from the initial state
    std::string out(text.size(), '\0');
    char* in = const_cast<char*>(text.data());  // iconv reads it only
    std::size_t inLeft = text.size();
    std::size_t written = 0;
    while (inLeft > 0) {
        char* target = out.data() + written;
        std::size_t targetLeft = out.size() - written;
        const std::size_t result = ::iconv(handle_, &in, &inLeft, &target, &targetLeft);
        written = static_cast<std::size_t>(target - out.data());
        if (result != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            throw std::runtime_error("Cannot convert the text from " + from_ + " to " + to_);
        }
        if (written == out.size()) {
            out.resize(out.size() * 2);
        }
        out[written++] = replacement;
        // The character that cannot go over: one byte, or a UTF-8 sequence.
        const std::size_t skip = from_ == "UTF-8" ? utf8SequenceLength(in, inLeft) : 1;
        in += skip;
        inLeft -= skip;
    }
    out.resize(written);
    return out;
}

}  // namespace platform
