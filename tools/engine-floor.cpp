// Benchmark aid: what Qt WebEngine alone costs on this machine. It starts the engine in a shown
// view, loads one address and ends at the load's end, with the same embedding as the lookup tool
// (shared GL contexts, the default profile, a widget view). Its wall time is the floor under the
// lookup's overhead beyond the designed waits. Exit code 0 when the page loaded, 1 otherwise.
//
// usage: tovrin-engine-floor [--stay MS] URL
// --stay keeps the page shown MS more milliseconds after its load, for a page that fetches and
// shows its content later (the manifest's query page with its container grid): its memory is then
// the engine's floor for that page.

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    int stayMs = 0;
    const char *url = nullptr;
    if (argc == 2) {
        url = argv[1];
    } else if (argc == 4 && std::strcmp(argv[1], "--stay") == 0) {
        bool ok = false;
        stayMs = QByteArray(argv[2]).toInt(&ok);
        if (!ok || stayMs < 0)
            stayMs = -1;
        url = argv[3];
    }
    if (!url || stayMs < 0) {
        std::fputs("usage: tovrin-engine-floor [--stay MS] URL\n", stderr);
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QElapsedTimer clock;
    clock.start();

    bool loaded = false;
    {
        QWebEngineView view;
        QObject::connect(view.page(), &QWebEnginePage::loadFinished, &application, [&](bool ok) {
            loaded = ok;
            std::fprintf(stderr, "loaded %s after %lld ms\n", ok ? "ok" : "with failure", clock.elapsed());
            QTimer::singleShot(ok ? stayMs : 0, &application, &QCoreApplication::quit);
        });
        view.resize(1000, 700);
        view.show();
        view.load(QUrl::fromUserInput(QString::fromLocal8Bit(url)));
        application.exec();
    }
    return loaded ? 0 : 1;
}
