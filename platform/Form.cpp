#include "Form.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include "DateTimeText.h"

namespace platform {

TForm::TForm() : QWidget(nullptr) {}

void TForm::Created() {
    if (onCreate_) {
        Guarded(onCreate_);
    }
}

TTimer* TForm::MakeTimer(const char* name) {
    auto* timer = new TTimer(this);  // owned by the form
    timer->setObjectName(name);
    return timer;
}

void TForm::ApplyLayout() {
    if (const QVariant position = property("position"); position.isValid()) {
        move(position.toPoint());
    }
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (property("maximizable").toBool()) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        button->installEventFilter(this);
    }
    // Labels fit their text, whatever font stands in for the one asked for.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->adjustSize();
    }
    // Enter presses the focused button, as Space does; Qt's buttons take Enter
    // outside dialogs only when they are auto-default.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(true);
    }
}

// The system's regional settings changed: dates and times follow them.
bool TForm::event(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        ReloadRegionalSettings();
    }
    return QWidget::event(event);
}

// A mnemonic presses its button where the focus is: a person types, presses
// Alt+E, and types on. Qt's own handling would move the focus to the button.
bool TForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        auto* button = static_cast<QAbstractButton*>(watched);
        if (button->isEnabled()) {
            button->click();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace platform
