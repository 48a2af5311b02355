// Benchmark aid: what Qt WebEngine alone costs on this machine. It starts the engine in a shown
// view, loads one address and ends at the load's end, with the same embedding as the lookup tool
// (shared GL contexts, the default profile, a widget view). Its wall time is the floor under the
// lookup's overhead beyond the designed waits. Exit code 0 when the page loaded, 1 otherwise.

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: tovrin-engine-floor URL\n", stderr);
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
            QCoreApplication::quit();
        });
        view.resize(1000, 700);
        view.show();
        view.load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
        application.exec();
    }
    return loaded ? 0 : 1;
}
