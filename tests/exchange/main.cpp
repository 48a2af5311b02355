// Runs the test classes of the exchange-file module one after the other. Test function names on
// the command line (as in "test_exchange readsKeyList:tag") go to the classes that have them,
// and only those classes run; options go to every class. The exit code counts failed classes.
#include <QCoreApplication>
#include <algorithm>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <vector>

QObject *newIniReadTest();
QObject *newIniWriteTest();
QObject *newWriteRefusalTest();
QObject *newEncodingsTest();
QObject *newRobustnessTest();
QObject *newSettingsTest();

namespace {

QString functionOf(const QString &arg)
{
    static const QRegularExpression name(QStringLiteral("^([A-Za-z_]\\w*)(:.*)?$"));
    const QRegularExpressionMatch match = name.match(arg);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool hasFunction(const QObject *test, const QString &function)
{
    return !function.isEmpty() && test->metaObject()->indexOfMethod((function + QStringLiteral("()")).toLatin1()) >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // also adopts the environment's locale
    std::vector<std::unique_ptr<QObject>> tests;
    for (auto make : {newIniReadTest, newIniWriteTest, newWriteRefusalTest, newEncodingsTest,
                      newRobustnessTest, newSettingsTest})
        tests.emplace_back(make());

    const QStringList args = app.arguments();
    auto isSelection = [&](const QString &arg) {
        for (const auto &test : tests) {
            if (hasFunction(test.get(), functionOf(arg)))
                return true;
        }
        return false;
    };
    const bool selecting = std::any_of(args.begin() + 1, args.end(), isSelection);

    int failed = 0;
    for (const auto &test : tests) {
        QStringList mine{args.first()};
        bool chosen = !selecting;
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (!isSelection(args.at(i))) {
                mine.append(args.at(i));
            } else if (hasFunction(test.get(), functionOf(args.at(i)))) {
                mine.append(args.at(i));
                chosen = true;
            }
        }
        if (chosen)
            failed += QTest::qExec(test.get(), mine) != 0 ? 1 : 0;
    }
    return failed;
}
