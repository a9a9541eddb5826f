#include "recording_driver.h"

#include "Morvane.h"

namespace recording {

std::vector<Call>& calls() {
    static std::vector<Call> recorded;
    return recorded;
}

std::function<void(const Call&)>& onCall() {
    static std::function<void(const Call&)> hook;
    return hook;
}

namespace {

void record(Call call) {
    calls().push_back(call);
    if (onCall()) {
        onCall()(call);
    }
}

}  // namespace

}  // namespace recording

extern "C" {

void LCD_Init(int32_t address) {
    recording::record({"LCD_Init", address, {}});
}
void LCD_Cls(void) {
    recording::record({"LCD_Cls", 0, {}});
}
void LCD_Pos(int32_t address) {
    recording::record({"LCD_Pos", address, {}});
}
void LCD_Print(const char* text) {
    recording::record({"LCD_Print", 0, text});
}
void LCD_Curseur(uint8_t flag) {
    recording::record({"LCD_Curseur", flag, {}});
}

}  // extern "C"
