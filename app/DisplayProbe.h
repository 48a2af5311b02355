#pragma once
// Whether the tool could show a window at all. Qt's platform for the desktop aborts the process
// when its display does not answer; the caller, which was promised exit code 0, would then see a
// crash instead of a lookup. Asked before the application object exists.
#include <QByteArray>
#include <QString>

namespace app {

// The X server that display names ($DISPLAY) takes a connection from us (an empty name: none).
bool xDisplayAnswers(const QByteArray &display);
// A Wayland compositor listens on that socket ($WAYLAND_DISPLAY, relative to runtimeDir, which is
// $XDG_RUNTIME_DIR, unless absolute; an empty name: none).
bool waylandDisplayAnswers(const QString &display, const QString &runtimeDir);
// Either of the two, from the environment.
bool displayReachable();
// What the environment names, for the line that says why none answers: "DISPLAY=:99,
// WAYLAND_DISPLAY unset".
QString displaysNamed();

} // namespace app
