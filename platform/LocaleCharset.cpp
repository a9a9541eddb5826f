#include "LocaleCharset.h"

#include <langinfo.h>

#include <string>

#include "Iconv.h"

namespace platform {

QString FromLocaleCharset(std::string_view text) {
    const std::string codeset = ::nl_langinfo(CODESET);
    if (codeset == "UTF-8" || text.empty()) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    const std::string utf8 = Iconv("UTF-8", codeset).Convert(text, '?');
    return QString::fromStdString(utf8);
}

}  // namespace platform
