#pragma once
// Error types shared by every layer. Each carries the exact text a user may see.
#include <QString>
#include <stdexcept>

namespace quillon {

// Base of all application errors: message() is the text shown to the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    virtual QString text() const { return message_; }
    const QString &message() const { return message_; }

private:
    QString message_;
};

// A refusal of the data layer ("target folder is gone", "\"a\" already exists", …).
// Shown to the user as "Bad state: " + message.
class StateError : public Error {
public:
    using Error::Error;
    QString text() const override { return QStringLiteral("Bad state: ") + message(); }
};

// The text a screen or the command line shows for any exception.
QString errorText(const std::exception &e);
QString currentExceptionText(); // call inside a catch block

} // namespace quillon
