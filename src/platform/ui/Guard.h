#pragma once
#include <QAbstractButton>
#include <QAction>
#include <QObject>
#include <functional>

// Every event handler runs inside this guard: any std::exception ends the handler and its message
// is shown in the default error box, and the program runs on, as the platform's own default
// handler did.
namespace ui {

void guarded(const std::function<void()>& handler) noexcept;

// Connects any signal to a handler that runs inside the guard.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection onSignal(Sender* sender, Signal signal, Receiver* receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler](auto&&...) {
        guarded([&] {
            if constexpr (std::is_member_function_pointer_v<Handler>) {
                (receiver->*handler)();
            } else {
                (void)receiver; // only a member handler is called on it
                handler();
            }
        });
    });
}

template <class Receiver, class Handler> void onClick(QAbstractButton* button, Receiver* receiver, Handler handler)
{
    onSignal(button, &QAbstractButton::clicked, receiver, handler);
}

template <class Receiver, class Handler> void onTriggered(QAction* action, Receiver* receiver, Handler handler)
{
    onSignal(action, &QAction::triggered, receiver, handler);
}

} // namespace ui

using ui::onClick;
using ui::onTriggered;
