#include "Form.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <limits>
#include <vector>

#include "RegionalSettings.h"

namespace platform {

TForm::TForm() : QWidget(nullptr) {}

void TForm::Created() {
    if (onCreate_) {
        Guarded(onCreate_);
    }
}

namespace {

// The layout's outer size is that of Windows' classic frame: a 4-pixel border
// all round and a 19-pixel title bar. Qt sizes the client area; the window
// manager draws its own frame around it.
constexpr int kClassicFrameWidth = 2 * 4;
constexpr int kClassicFrameHeight = 2 * 4 + 19;

}  // namespace

QWidget* TForm::makeControl(const ControlLayout& control) {
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
        case ControlKind::Label:
            return new TLabel(text, this);
        case ControlKind::Edit: {
            auto* edit = new TEdit(text, this);
            edit->setMaxLength(std::numeric_limits<int>::max());  // no limit of its own
            return edit;
        }
        case ControlKind::Button:
            return new TButton(text, this);
    }
    throw std::logic_error("A control of no known kind");
}

void TForm::LoadLayout(const FormLayout& layout) {
    setWindowTitle(QString::fromUtf8(layout.caption));
    setFont(QFont(QString::fromUtf8(layout.fontName), layout.fontPoints));
    resize(layout.outerWidth - kClassicFrameWidth, layout.outerHeight - kClassicFrameHeight);
    move(layout.left, layout.top);
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (layout.maximizable) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);

    // Qt's focus chain follows the order of creation: those outside the tab order
    // first, then the tab order.
    std::vector<const ControlLayout*> order;
    for (const ControlLayout& control : layout.controls) {
        order.push_back(&control);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->tabOrder < b->tabOrder; });
    QWidget* previous = nullptr;
    for (const ControlLayout* control : order) {
        QWidget* widget = makeControl(*control);
        widget->setObjectName(control->name);
        widget->setGeometry(control->left, control->top, control->width, control->height);
        components_[control->name] = widget;
        if (control->tabOrder != kNoTabStop) {
            if (previous) {
                QWidget::setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }
    for (const TimerLayout& layoutTimer : layout.timers) {
        auto* timer = new TTimer(this);  // owned by the form
        timer->setObjectName(layoutTimer.name);
        timer->SetInterval(layoutTimer.interval);
        components_[layoutTimer.name] = timer;
    }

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
