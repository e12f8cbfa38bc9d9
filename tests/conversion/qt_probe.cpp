// Must not compile: the conversion core sees no Qt headers.
#include <QObject>

int main() {
    return 0;
}
