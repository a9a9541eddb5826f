// The test window: a panel of buttons that work the display by hand, and a clock.
#pragma once

#include <QObject>

#include "Form.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TForm1 : public platform::TForm {
public:
    TForm1();

    // The controls keep the names of the layout (Unit1.ui); each comment gives the caption.
    QPushButton* Button1;      // "&Quitte": ends the program
    QPushButton* Button2;      // "&Cls": clears the display
    QLineEdit* Edit1;          // the text to send, "Entrez le texte" at first
    QLabel* Label1;            // "Texte à afficher :", Edit1's label
    QPushButton* Button3;      // "&Envoi": sends Edit1's text
    QPushButton* Button4;      // "&Ligne": to the start of line 2
    QPushButton* Button5;      // "C&urseur": switches the cursor
    QPushButton* Button6;      // "&Home": to the start of line 1
    QPushButton* Button7;      // "Auto", then "Stop": starts and stops the clock
    platform::TTimer* Timer1;  // the clock's tick, every 20 s

    void Button1Click(QObject* Sender);
    void FormCreate(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button6Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void Button7Click(QObject* Sender);
    void Timer1Timer(QObject* Sender);
};

extern TForm1* Form1;
