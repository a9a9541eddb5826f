#include "DisplayText.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <stdexcept>

#include "Iconv.h"

namespace platform {

namespace {

// The length of the UTF-8 sequence a lead byte starts.
std::size_t sequenceLength(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

std::string CodePageName() {
    if (MB_CUR_MAX == 1) {
        const std::string codeset = ::nl_langinfo(CODESET);
        if (codeset != "ANSI_X3.4-1968" && codeset != "ASCII") {
            return codeset;
        }
    }
    return "CP1252";
}

std::string CodePageText(const QString& text) {
    // A NUL would end the zero-terminated text early: it goes as "?", as a
    // character the code page lacks does.
    QByteArray utf8 = QString(text).replace(QChar(u'\0'), u'?').toUtf8();
    const Iconv converter(CodePageName(), "UTF-8");
    // A single-byte code page never needs more bytes than the UTF-8 text has.
    std::string result(static_cast<std::size_t>(utf8.size()), '\0');
    char* in = utf8.data();
    std::size_t inLeft = static_cast<std::size_t>(utf8.size());
    char* out = result.data();
    std::size_t outLeft = result.size();
    while (inLeft > 0) {
        if (::iconv(converter.get(), &in, &inLeft, &out, &outLeft) !=
            static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            throw std::runtime_error("Cannot convert the text to the code page " + CodePageName());
        }
        *out++ = '?';
        --outLeft;
        const std::size_t skip = std::min(inLeft, sequenceLength(static_cast<unsigned char>(*in)));
        in += skip;
        inLeft -= skip;
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

}  // namespace platform
