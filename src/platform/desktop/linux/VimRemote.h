#pragma once

#include <QByteArray>
#include <chrono>
#include <optional>

class X11Connection;

// Asks a running gvim, through the X11 protocol of its client-server
// feature (the one `gvim --remote-expr` speaks), to evaluate an expression.
// Every gvim with that feature takes part, under the name it registered on
// the root window; its main window is where requests go.
namespace VimRemote {

// The answer of the gvim whose main window is `window`; none when that
// window is no gvim server, the expression failed or no answer came in time.
std::optional<QByteArray> evaluate(
    X11Connection& connection, unsigned long window, const QByteArray& expression, std::chrono::milliseconds timeout);

} // namespace VimRemote
