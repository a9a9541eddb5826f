#include "DisplayText.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>

#include "Iconv.h"

namespace platform {

std::string CodePageName() {
    if (MB_CUR_MAX == 1) {
        const std::string codeset = ::nl_langinfo(CODESET);
        if (codeset != "ANSI_X3.4-1968" && codeset != "ASCII") {
            return codeset;
        }
    }
    return "CP1252";
}

std::string CodePageText(std::string_view text) {
    // A NUL would end the zero-terminated text early: it goes as "?", as a
    // character the code page lacks does.
    std::string utf8(text);
    std::replace(utf8.begin(), utf8.end(), '\0', '?');
    return Iconv(CodePageName(), "UTF-8").Convert(utf8, '?');
}

}  // namespace platform
