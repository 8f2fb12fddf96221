#pragma once

#include <QString>
#include <stdexcept>

namespace birzha {

// The one error type of the console. Its message is exactly what the operator sees (and what tests
// read); the detail, when there is one, is the further text shown beneath it in the message box:
// the file and folder, the line, the field — whatever the operator needs to find the fault.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message, const QString& detail = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail)
    {
    }
    const QString& message() const noexcept { return m_message; }
    const QString& detail() const noexcept { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

} // namespace birzha
