// A form: a window built from its stored layout, its controls' events wired to
// the form's handlers, and a creation event that runs before it is ever shown.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <stdexcept>

#include "ErrorBox.h"
#include "Timer.h"

namespace platform {

class TForm : public QWidget {
public:
    TForm();

    // The last step of creation: runs the form's creation handler.
    void Created();

protected:
    // Builds the window from a uic layout, then applies what Qt's own properties
    // cannot hold: the screen position and the title bar's buttons.
    template <class Layout>
    void LoadLayout() {
        Layout().setupUi(this);
        ApplyLayout();
    }

    template <class Component>
    Component* Find(const char* name) {
        auto* component = findChild<Component*>(name);
        if (!component) {
            throw std::logic_error(std::string("The layout has no ") + name);
        }
        return component;
    }

    TTimer* MakeTimer(const char* name);

    template <class Form>
    void OnCreate(void (Form::*handler)(QObject*)) {
        onCreate_ = [this, handler] { (static_cast<Form*>(this)->*handler)(this); };
    }

    template <class Form>
    void OnClick(QAbstractButton* button, void (Form::*handler)(QObject*)) {
        QObject::connect(button, &QAbstractButton::clicked, this, [this, button, handler] {
            Guarded([&] { (static_cast<Form*>(this)->*handler)(button); });
        });
    }

    template <class Form>
    void OnTimer(TTimer* timer, void (Form::*handler)(QObject*)) {
        timer->SetOnTimer([this, timer, handler] {
            Guarded([&] { (static_cast<Form*>(this)->*handler)(timer); });
        });
    }

private:
    void ApplyLayout();
    void CapToScreen();
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

    std::function<void()> onCreate_;
};

}  // namespace platform
