// A form: a top-level window built from its stored layout, its controls' events
// wired to the form's handlers, and a creation event that runs before it is ever
// shown. Keyboard navigation is a dialog's (the application's loop passes its
// messages through IsDialogMessage), but the window is no dialog box: no button
// is its default or cancel button, and Enter presses the focused button only.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Controls.h"
#include "ErrorBox.h"
#include "Layout.h"
#include "Timer.h"

namespace platform {

class TForm : public TObject {
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // The last step of creation: runs the form's creation handler.
    void Created();
    HWND Handle() const { return handle_; }

protected:
    // Builds the window and its components, owned by it, from the layout.
    void LoadLayout(const FormLayout& layout);

    template <class Component>
    Component* Find(const char* name) {
        const auto found = names_.find(name);
        auto* component = found == names_.end() ? nullptr : dynamic_cast<Component*>(found->second);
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
        button->SetOnClick([this, button, handler] {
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
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void makeControl(const ControlLayout& control, int id, int dpi);
    void command(WPARAM w, LPARAM l);
    void activated(bool active);

    HWND handle_ = nullptr;
    HFONT font_ = nullptr;
    HWND focus_ = nullptr;  // the control that had the focus when the window was left
    std::function<void()> onCreate_;
    std::vector<std::unique_ptr<TObject>> components_;
    std::map<std::string, TObject*, std::less<>> names_;
    std::map<HWND, TButton*> buttons_;
    std::map<UINT_PTR, TTimer*> timers_;
};

}  // namespace platform
