// Runs the suites in a fixed order: the missing-picture case must see the symbol pictures
// before anything has loaded and cached them.
#include <QApplication>
#include <QtTest>

int runMissingPictureTests(int argc, char** argv);
int runFileDropControlTests(int argc, char** argv);
int runMenuTests(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failures = 0;
    failures += runMissingPictureTests(argc, argv);
    failures += runFileDropControlTests(argc, argv);
    failures += runMenuTests(argc, argv);
    return failures;
}
