#pragma once
#include <stdexcept>
#include <QString>

// The one failure type of the data layer: carries the engine's (or the layer's) message.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message) : std::runtime_error(message.toStdString()), m_detail(message) {}
    // A Chinese sentence for the user, then the layer's own text in brackets.
    EDatabaseError(const QString& sentence, const QString& detail);
    QString message() const { return QString::fromStdString(what()); }
    // The layer's own text alone, for a caller whose own sentence already says what went wrong.
    QString detail() const { return m_detail; }

    // A failure of the engine: a Chinese sentence for its result code, then the engine's own text.
    static EDatabaseError fromEngine(int code, const QString& engineText);
    // Its message, for a text that names more (the file that cannot be opened).
    static QString engineMessage(int code, const QString& engineText);
    // A value read as an integer or a Boolean that is none: a Chinese sentence, then the text the
    // original platform gave.
    static EDatabaseError notAnInteger(const QString& text);
    static EDatabaseError notABoolean(const QString& text);

private:
    QString m_detail;
};
