// The components a form holds, on Qt's widgets: their texts in UTF-8.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <string>

namespace platform {

// What raised an event: a component, or the form itself.
using TObject = QObject;

class TButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    std::string Caption() const { return text().toStdString(); }
    void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
};

class TEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::string Text() const { return text().toStdString(); }
    void SetText(const std::string& text) { setText(QString::fromStdString(text)); }
};

class TLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::string Caption() const { return text().toStdString(); }
};

}  // namespace platform
