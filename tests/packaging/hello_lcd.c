/* Two lines on the display, through the installed driver library. */
#include <Morvane.h>

int main(void) {
    LCD_Init(0x70);
    LCD_Print("Hello,");
    LCD_Pos(64);
    LCD_Print("world");
    return 0;
}
