#pragma once

#include <QString>
#include <stdexcept>

namespace birzha {

// The one error type of the console. Its message is exactly what the operator sees.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace birzha
