#pragma once
#include <stdexcept>
#include <QString>

// The one failure type of the data layer: carries the engine's (or the layer's) message.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }

    // A failure of the engine: a Chinese sentence for its result code, then the engine's own text.
    static EDatabaseError fromEngine(int code, const QString& engineText);
    // Its message, for a text that names more (the file that cannot be opened).
    static QString engineMessage(int code, const QString& engineText);
    // A value read as an integer or a Boolean that is none: a Chinese sentence, then the text the
    // original platform gave.
    static EDatabaseError notAnInteger(const QString& text);
    static EDatabaseError notABoolean(const QString& text);
};
