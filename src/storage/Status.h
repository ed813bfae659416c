// The outcome of an operation that can fail: ok, or an error with a message for the user
// or the log. Errors cross module boundaries as values, never as exceptions.
#pragma once

#include <QString>

namespace tessarin
{

class [[nodiscard]] Status
{
public:
    Status() = default;
    static Status error(const QString &message) { return Status(message); }

    bool ok() const { return m_error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    const QString &message() const { return m_error; }

private:
    explicit Status(const QString &message) : m_error(message.isEmpty() ? QStringLiteral("error") : message)
    {
    }
    QString m_error;
};

} // namespace tessarin
