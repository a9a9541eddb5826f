#include "ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace platform {

void ShowErrorBox(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    QString::fromStdString(message), QMessageBox::Ok);
    box.exec();
}

}  // namespace platform
