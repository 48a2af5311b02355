// Where the keys go, with real key presses on an X server: each dialog in-process with the real
// browser on the replica pages. Once the dialog waits for its user, the keyboard focus is in the
// page, on its first field (the company's picture code where the form has one): what the user
// types lands there, Escape and Page Down reach the page, Space and Return press no button, a
// click on a control leaves the focus in the page, and the Alt keys still act.

#include "automation/WebEngineBrowser.h"
#include "dialogs/Lookup.h"
#include "dialogs/LookupContext.h"
#include "dialogs/LookupDialog.h"
#include "tests/support/EndToEndTest.h"
#include "tests/support/ToolRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>
#include <optional>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The page's state, read straight from the view past the dialog's browser, so that the dialog
// never sees a completion that is not its own.
std::optional<QJsonObject> pageState(QWebEngineView *view)
{
    static const QString probe = QStringLiteral(
        "(function () {"
        "  var e = document.activeElement;"
        "  return JSON.stringify({ focused: e && e.id ? e.id : '', value: e && 'value' in e ? e.value : null,"
        "    maxLength: e && e.maxLength > 0 ? e.maxLength : -1,"
        "    keys: window.focusTestKeys || null, scrolled: window.scrollY });"
        "})()");
    std::optional<QJsonObject> result;
    bool done = false;
    view->page()->runJavaScript(probe, QWebEngineScript::ApplicationWorld, [&](const QVariant &value) {
        result = QJsonDocument::fromJson(value.toString().toUtf8()).object();
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        return std::nullopt;
    return result;
}

void listenForKeys(QWebEngineView *view)
{
    bool done = false;
    view->page()->runJavaScript(QStringLiteral("window.focusTestKeys = [];"
                                               "document.addEventListener('keydown', function (e) { window.focusTestKeys.push(e.key); }, true);"),
                                QWebEngineScript::ApplicationWorld, [&](const QVariant &) { done = true; });
    QTest::qWaitFor([&] { return done; }, 5000);
}

void keys(const QString &window, const QStringList &names)
{
    ToolRun::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    ToolRun::xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + names);
}

} // namespace

class FocusEndToEnd : public EndToEndTest {
    Q_OBJECT

public:
    FocusEndToEnd() : EndToEndTest(Display::Needed) {}

private slots:
    void keysGoWhereTheUserWorks_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");    // the id of the field that has the focus
        QTest::addColumn<QString>("checkBox"); // a control the user clicks; "" for none
        QTest::addColumn<int>("altXResult");   // what Alt+X ends the dialog with; 0: it has no Alt+X
        QTest::newRow("status") << "TovrinStatus"
                                << QByteArray("SeaOrAir=1\r\nVCode=Manual\r\nOPMode=0\r\nShowOKBtn=Y\r\nFromWhat=0\r\nIEType=I\r\n"
                                              "AppNo=AA/14/001/00051\r\n")
                                << "GB301" << "/APGQ/GB301" << "declNo" << "" << 2;
        QTest::newRow("gb319") << "TovrinGB319" << QByteArray("MAWBNo=297-12345675\r\nHAWBNo=TPE12345678\r\n") << "GB319"
                               << "/APGQ/GB319" << "mawb" << "" << 2;
        QTest::newRow("manifest") << "TovrinMFT"
                                  << QByteArray("RegCode=KHH2401\r\nManifest=M0025\r\nSaveBtn=Y\r\nSaveMode=1\r\nGetContainer=N\r\n")
                                  << "ManifestEntry" << "/DBQ/manifest" << "myform1_tab1_vslRegNo" << "GetContainerCBox" << 1;
        QTest::newRow("vessel") << "TovrinVesReg" << QByteArray("RegCode=KEL2403\r\nIMONoCBox=N\r\n") << "VesselRegister"
                                << "/DBQ/vesselRegister" << "qvslRegNo" << "IMONoCBox" << 2;
        QTest::newRow("company, picture code") << "TovrinTWCO" << QByteArray("TWCOCode=90000015\r\n") << "CompanyBasic"
                                               << "/fb/web/queryBasicf.do?picCode=1" << "verifyCode" << "" << 0;
        QTest::newRow("company, pop-up layout") << "TovrinTWCO" << QByteArray("TWCOCode=90000015\r\n") << "CompanyBasic"
                                                << "/fb/web/queryBasicf.do?layout=popup" << "verifyCode" << "" << 0;
        QTest::newRow("company, no picture code") << "TovrinTWCO" << QByteArray("TWCOCode=90000015\r\n") << "CompanyBasic"
                                                  << "/fb/web/queryBasicf.do" << "q_BanNo" << "" << 0;
    }
    void keysGoWhereTheUserWorks()
    {
        QFETCH(QString, section);
        QFETCH(QByteArray, keys);
        QFETCH(QString, role);
        QFETCH(QString, path);
        QFETCH(QString, field);
        QFETCH(QString, checkBox);
        QFETCH(int, altXResult);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        dialogs::LookupContext context;
        context.exchange = exchange::ExchangeFile(dir.filePath(QStringLiteral("Tovrin.ini")));
        const QByteArray before = "[System]\r\nSection=" + section.toLatin1() + "\r\nDelayTime=1\r\n\r\n[" + section.toLatin1()
                                  + "]\r\n" + keys + "\r\n[Other]\r\nKey=Value\r\n";
        {
            QFile file(context.exchange.path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        QStringList boxes;
        context.messages = std::make_shared<chrome::Messages>([&](chrome::MessageIcon, const QString &text) { boxes << text; });
        context.settings.pages.insert(role, replica().url(path).toString());
        context.trace = std::make_shared<automation::Trace>();
        const dialogs::Lookup *lookup = dialogs::lookupForSection(section);
        QVERIFY(lookup);
        std::unique_ptr<QDialog> dialog(lookup->create(new automation::WebEngineBrowser, context));
        auto *view = dialog->findChild<QWebEngineView *>();
        QVERIFY(view);
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QString window = QString::number(dialog->winId());
        ToolRun::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});

        // Once the dialog waits for its user (the trace says so), the page's first field has the focus.
        QVERIFY2(QTest::qWaitFor([&] { return !context.trace->lines().filter(QStringLiteral("waiting for the user to")).isEmpty(); },
                                 60000),
                 qPrintable(context.trace->lines().join(QLatin1Char('\n'))));
        std::optional<QJsonObject> state;
        QVERIFY2(QTest::qWaitFor([&] { return (state = pageState(view)) && state->value(QStringLiteral("focused")) == field; }, 10000),
                 qPrintable(state ? QJsonDocument(*state).toJson() : QByteArray("no state")));
        const QString filled = state->value(QStringLiteral("value")).toString();

        // What the user types goes into it; Escape and Page Down reach the page; none of it, nor Space, ends anything.
        listenForKeys(view);
        ToolRun::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        ToolRun::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("7z")});
        ::keys(window, {QStringLiteral("Escape"), QStringLiteral("Next"), QStringLiteral("space")});
        QVERIFY(QTest::qWaitFor([&] { return (state = pageState(view)) && state->value(QStringLiteral("keys")).toArray().size() >= 5; },
                                10000));
        QCOMPARE(state->value(QStringLiteral("focused")).toString(), field);
        // (A field that is full takes no more: the company's number has its eight digits.)
        const int maxLength = state->value(QStringLiteral("maxLength")).toInt();
        QCOMPARE(state->value(QStringLiteral("value")).toString(), (filled + QStringLiteral("7z ")).left(maxLength > 0 ? maxLength : 1000));
        QCOMPARE(state->value(QStringLiteral("keys")).toArray().toVariantList(),
                 (QVariantList{"7", "z", "Escape", "PageDown", " "}));
        QTest::qWait(300);
        QCOMPARE(finished.count(), 0);

        // A click on a control of the dialog leaves the keyboard in the page: Space does not undo it.
        if (!checkBox.isEmpty()) {
            auto *box = dialog->findChild<QCheckBox *>(checkBox);
            QVERIFY(box);
            const bool was = box->isChecked();
            const QPoint at = box->mapToGlobal(QPoint(8, box->height() / 2));
            ToolRun::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                              QStringLiteral("1")});
            QVERIFY(QTest::qWaitFor([&] { return box->isChecked() != was; }, 5000));
            QVERIFY(!box->hasFocus());
            ::keys(window, {QStringLiteral("space")});
            QTest::qWait(500);
            QCOMPARE(box->isChecked(), !was);
        }
        // Return goes to the page as well (its own form may take it); no button of the dialog.
        ::keys(window, {QStringLiteral("Return")});
        QTest::qWait(1500);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(readBytes(context.exchange.path()), before);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('|'))));

        // The Alt keys act wherever the focus is.
        if (altXResult) {
            ::keys(window, {QStringLiteral("alt+x")});
            QVERIFY(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
            QCOMPARE(dialog->result(), altXResult);
        } else {
            dialog->reject();
        }
    }
};

int main(int argc, char *argv[])
{
    // Real key presses need the X server's platform; the tests' environment names offscreen.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    FocusEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_e2e_focus.moc"
