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

    QPushButton* Button1;
    QPushButton* Button2;
    QLineEdit* Edit1;
    QLabel* Label1;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    platform::TTimer* Timer1;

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
