// Prints the clock's date and time text for an instant under the environment's
// locale:   regional_probe EPOCH_SECONDS   ->   DATE | TIME
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "DateTimeText.h"
#include "LocaleFormats.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    std::setlocale(LC_ALL, "");
    const std::time_t instant = std::strtoll(argv[1], nullptr, 10);
    std::tm local{};
    ::localtime_r(&instant, &local);
    const platform::RegionalSettings settings = platform::RegionalSettingsFromLocale();
    std::printf("%s | %s\n", platform::DateText(settings, local).c_str(),
                platform::TimeText(settings, local).c_str());
    return 0;
}
