// Entry point of the window program: shows the main dialog until it is closed.
#include <QApplication>

#include "app/qt/dialogs.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    quorvel::qt::QtUi ui;
    // However the dialog was closed, the program ends with 1.
    return ui.run();
}
