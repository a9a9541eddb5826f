// The components a form holds, on Win32's own controls: their texts in UTF-8.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace platform {

// What raised an event: a component, or the form itself.
class TObject {
public:
    virtual ~TObject() = default;
};

// A child window of the form; the form destroys it with itself.
class TControl : public TObject {
public:
    explicit TControl(HWND handle) : handle_(handle) {}
    HWND Handle() const { return handle_; }

protected:
    std::string windowText() const;
    void setWindowText(const std::string& text);

private:
    HWND handle_;
};

class TButton : public TControl {
public:
    using TControl::TControl;
    std::string Caption() const { return windowText(); }
    void SetCaption(const std::string& caption) { setWindowText(caption); }

    // The form calls it when Windows says the button was clicked.
    void Clicked() const {
        if (onClick_) {
            onClick_();
        }
    }
    void SetOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

private:
    std::function<void()> onClick_;
};

class TEdit : public TControl {
public:
    using TControl::TControl;
    std::string Text() const { return windowText(); }
    void SetText(const std::string& text) { setWindowText(text); }
};

class TLabel : public TControl {
public:
    using TControl::TControl;
    std::string Caption() const { return windowText(); }
};

}  // namespace platform
