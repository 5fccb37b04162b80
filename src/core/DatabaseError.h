#pragma once

#include <QString>
#include <stdexcept>

// A failed statement or a database that cannot be opened. Carries the engine's message and, where a
// statement failed, its text with the bound values shown inline.
class DatabaseError : public std::runtime_error
{
public:
    // What the operator can do about it: wait and try again (another program holds the lock), make
    // room on the disk, or read the engine's message.
    enum class Reason
    {
        Other,
        Locked,
        Full,
        // The server cannot be reached, or did not answer within its deadline: the statement did not
        // take effect (a transaction it was part of is rolled back), and the station may go on without it.
        Unreachable
    };

    explicit DatabaseError(const QString& message, const QString& statement = {}, Reason reason = Reason::Other);

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    Reason reason() const { return m_reason; }
    // The message followed by the statement, as shown to the operator.
    QString text() const;
    // What happened in words, the engine's message and the statement below as detail.
    QString explained() const;

private:
    QString m_message;
    QString m_statement;
    Reason m_reason;
};
