#include "Application.h"

namespace platform {

TApplication::TApplication(int& argc, char** argv) : application_(argc, argv) {}

int TApplication::Run() {
    if (!forms_.empty()) {
        forms_.front()->show();
    }
    return QApplication::exec();
}

void PostQuitRequest(int code) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
}

}  // namespace platform
