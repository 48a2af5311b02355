#include "TestSuites.h"

#include <QApplication>
#include <QTest>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    for (auto make : {makeScriptsTest, makeStepsTest, makeKeysTest, makeSizingMessagesTest}) {
        std::unique_ptr<QObject> suite(make());
        failed += QTest::qExec(suite.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
