#include "DisplayText.h"

#include <langinfo.h>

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

std::string CodePageText(const QString& text) {
    // A NUL would end the zero-terminated text early: it goes as "?", as a
    // character the code page lacks does.
    const QByteArray utf8 = QString(text).replace(QChar(u'\0'), u'?').toUtf8();
    return Iconv(CodePageName(), "UTF-8")
        .Convert(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), '?');
}

}  // namespace platform
