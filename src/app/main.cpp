#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle("RadUzuzi");
    w.resize(770, 559);
    w.show();
    return app.exec();
}
