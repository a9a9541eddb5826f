// A form: a window built from its stored layout, its controls' events wired to
// the form's handlers, and a creation event that runs before it is ever shown.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "Controls.h"
#include "ErrorBox.h"
#include "Layout.h"
#include "Timer.h"

namespace platform {

class TForm : public QWidget {
public:
    TForm();

    // The last step of creation: runs the form's creation handler.
    void Created();

protected:
    // Builds the window and its components, owned by it, from the layout.
    void LoadLayout(const FormLayout& layout);

    template <class Component>
    Component* Find(const char* name) {
        const auto found = components_.find(name);
        auto* component =
            found == components_.end() ? nullptr : dynamic_cast<Component*>(found->second);
        if (!component) {
            throw std::logic_error(std::string("The layout has no ") + name);
        }
        return component;
    }

    template <class Form>
    void OnCreate(void (Form::*handler)(TObject*)) {
        onCreate_ = [this, handler] { (static_cast<Form*>(this)->*handler)(this); };
    }

    template <class Form>
    void OnClick(TButton* button, void (Form::*handler)(TObject*)) {
        QObject::connect(button, &QAbstractButton::clicked, this, [this, button, handler] {
            Guarded([&] { (static_cast<Form*>(this)->*handler)(button); });
        });
    }

    template <class Form>
    void OnTimer(TTimer* timer, void (Form::*handler)(TObject*)) {
        timer->SetOnTimer([this, timer, handler] {
            Guarded([&] { (static_cast<Form*>(this)->*handler)(timer); });
        });
    }

private:
    QWidget* makeControl(const ControlLayout& control);
    void CapToScreen();
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

    std::function<void()> onCreate_;
    std::map<std::string, QObject*, std::less<>> components_;  // each a child of the form
};

}  // namespace platform
