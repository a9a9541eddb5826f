// The yardstick for start-up: a Qt program with one empty window.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Minimal");
    window.resize(234, 153);
    window.show();
    return QApplication::exec();
}
