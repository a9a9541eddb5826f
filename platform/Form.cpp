#include "Form.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVariant>

#include "RegionalSettings.h"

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
    CapToScreen();
}

// The window stays resizable, but, frame included, no larger than the room its
// screen gives windows: every pixel of it costs the backing store four bytes. A
// window manager keeps to the maximum size; a bare X server or a tool such as
// xdotool does not, so a size beyond it is taken back at once.
void TForm::CapToScreen() {
    const QScreen* screen = this->screen();
    if (!screen) {
        return;
    }
    const QSize frame = frameGeometry().size() - size();
    const QSize room = screen->availableGeometry().size() - frame;
    setMaximumSize(room);
    if (const QSize capped = size().boundedTo(room); capped != size()) {
        resize(capped);
    }
}

bool TForm::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::LocaleChange:  // dates and times follow the system's regional settings
            ReloadRegionalSettings();
            break;
        case QEvent::Move:  // perhaps onto another screen
        case QEvent::Resize:
            CapToScreen();
            break;
        default:
            break;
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
