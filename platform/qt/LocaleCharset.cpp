#include "LocaleCharset.h"

#include <langinfo.h>

#include "Iconv.h"

namespace platform {

std::string FromLocaleCharset(std::string_view text) {
    const std::string codeset = ::nl_langinfo(CODESET);
    if (codeset == "UTF-8" || text.empty()) {
        return std::string(text);
    }
    return Iconv("UTF-8", codeset).Convert(text, '?');
}

}  // namespace platform
