// The test window: a panel of buttons that work the display by hand, and a clock.
#pragma once

#include "Controls.h"
#include "Form.h"
#include "Timer.h"

class TForm1 : public platform::TForm {
public:
    TForm1();

    // The components keep the names of the layout (Unit1Layout); each comment gives the caption.
    platform::TButton* Button1;  // "&Quitte": ends the program
    platform::TButton* Button2;  // "&Cls": clears the display
    platform::TEdit* Edit1;      // the text to send, "Entrez le texte" at first
    platform::TLabel* Label1;    // "Texte à afficher :", Edit1's label
    platform::TButton* Button3;  // "&Envoi": sends Edit1's text
    platform::TButton* Button4;  // "&Ligne": to the start of line 2
    platform::TButton* Button5;  // "C&urseur": switches the cursor
    platform::TButton* Button6;  // "&Home": to the start of line 1
    platform::TButton* Button7;  // "Auto", then "Stop": starts and stops the clock
    platform::TTimer* Timer1;    // the clock's tick, every 20 s

    void Button1Click(platform::TObject* Sender);
    void FormCreate(platform::TObject* Sender);
    void Button2Click(platform::TObject* Sender);
    void Button3Click(platform::TObject* Sender);
    void Button6Click(platform::TObject* Sender);
    void Button4Click(platform::TObject* Sender);
    void Button5Click(platform::TObject* Sender);
    void Button7Click(platform::TObject* Sender);
    void Timer1Timer(platform::TObject* Sender);
};

extern TForm1* Form1;
