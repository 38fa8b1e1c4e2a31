// The smallest Qt Widgets program: one label in a window. The start-up benchmark
// times it beside the window program, so that what Qt itself costs shows.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel label("Kalderyn");
    label.show();
    return app.exec();
}
