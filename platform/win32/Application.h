// The application object: creates the forms, runs the event loop until a quit
// request arrives, and owns the forms until the end. Its title, where Windows
// shows one (the error box), is the program file's name.
#pragma once

#include <memory>
#include <vector>

#include "Form.h"

namespace platform {

class TApplication {
public:
    TApplication(int& argc, char** argv);

    // Creates a form, sets reference to it, then runs its creation handler.
    // The first form created is the main form.
    template <class Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>();
        reference = form.get();
        forms_.push_back(std::move(form));
        reference->Created();
    }

    // Shows the main form and runs the event loop; returns the quit request's code.
    int Run();

private:
    std::vector<std::unique_ptr<TForm>> forms_;
};

// Posts a quit request: the loop ends when it takes the request from its queue.
void PostQuitRequest(int code);

}  // namespace platform
