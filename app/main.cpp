#include "Application.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    platform::TApplication Application(argc, argv);
    Application.CreateForm(Form1);
    return Application.Run();
}
