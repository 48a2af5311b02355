// Started by the brokerage application without arguments; answers one lookup through the exchange
// file and always exits with code 0.

#include "app/FormMain.h"
#include "automation/Messages.h"
#include "automation/Platform.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

// Reports an error that escaped an event handler and lets the loop carry on.
class TovrinApplication : public QApplication {
public:
    TovrinApplication(int &argc, char **argv, const automation::Messages &messages)
        : QApplication(argc, argv), m_messages(messages)
    {
    }
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &error) {
            m_messages.reportError(error);
        } catch (...) {
            m_messages.reportError(QStringLiteral("Unknown error"));
        }
        return false;
    }

private:
    const automation::Messages &m_messages;
};

// Module order of the dialogs; undone in reverse at the end.
constexpr int kDialogModules = 5; // ReadDXStatus, GetTWCO, GetMFT, DXVesReg, DXGB319

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 0; i < kDialogModules; ++i)
        automation::platform::oleInitialize();

    if (geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX"))
        std::fputs("tovrin-lookup: running as root; the embedded browser refuses its sandbox as root and will "
                   "show no page unless QTWEBENGINE_DISABLE_SANDBOX=1 is set.\n",
                   stderr);

    // Stderr is for our own messages: the web engine's start-up dump of its graphics set-up and
    // command line comes as info of this category at every run. QT_LOGGING_RULES still wins.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));

    // The embedded browser shares its graphics context with the widgets; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    {
        const auto messages = std::make_shared<automation::Messages>();
        TovrinApplication application(argc, argv, *messages);
        app::TFormMain formMain(messages);
        // The main window stays out of sight; its activation is the start of the dispatch.
        QTimer::singleShot(0, &formMain, &app::TFormMain::FormActivate);
        application.exec(); // the exit code is always 0, whatever the loop returns
    }

    for (int i = 0; i < kDialogModules; ++i)
        automation::platform::oleUninitialize();
    return 0;
}
