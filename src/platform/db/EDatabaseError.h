#pragma once
#include <stdexcept>
#include <QString>

// The one failure type of the data layer: carries the engine's (or the layer's) message.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
