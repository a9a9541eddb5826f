// The yardstick for start-up: a Qt program with one empty window, or, given
// "text", the same window with one labelled button, so that the cost of Qt's
// first font and style load can be told apart.
#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Minimal");
    window.resize(234, 153);
    QPushButton button("&Quitte");
    if (argc > 1 && std::strcmp(argv[1], "text") == 0) {
        button.setParent(&window);
    }
    window.show();
    return QApplication::exec();
}
