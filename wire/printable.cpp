#include "wire/printable.h"

#include <cstdio>
#include <optional>

namespace wire {

namespace {

void escapeByte(std::string& result, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    result += escaped;
}

struct Decoded {
    char32_t code;
    std::size_t length;
};

// The UTF-8 sequence at the start of text; empty when it is not a valid one
// (a stray continuation, a truncated or overlong sequence, a surrogate).
std::optional<Decoded> decode(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t code;
    if (lead < 0x80) {
        return Decoded{lead, 1};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = code << 6 | (byte(i) & 0x3F);
    }
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{code, length};
}

// C0 and C1 controls, DEL, and the bidirectional embeddings, overrides and
// isolates, which can make a line read otherwise than it is.
bool mustEscape(char32_t code) {
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string printable(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        const std::optional<Decoded> decoded = decode(text);
        if (!decoded) {
            escapeByte(result, static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        const std::string_view sequence = text.substr(0, decoded->length);
        text.remove_prefix(decoded->length);
        if (decoded->code == '\n') {
            result += "\\n";
        } else if (decoded->code == '\t') {
            result += "\\t";
        } else if (decoded->code == '\r') {
            result += "\\r";
        } else if (mustEscape(decoded->code)) {
            for (const char c : sequence) {
                escapeByte(result, static_cast<unsigned char>(c));
            }
        } else {
            result += sequence;
        }
    }
    return result;
}

}  // namespace wire
