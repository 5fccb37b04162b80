#include "DatabaseError.h"


DatabaseError::DatabaseError(const QString& message, const QString& statement, Reason reason)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement), m_reason(reason)
{
}

QString DatabaseError::text() const
{
    // A server out of reach is no fault of the statement: it stays out of what the operator reads.
    if (m_statement.isEmpty() || m_reason == Reason::Unreachable)
        return m_message;
    return m_message + QStringLiteral("\n\n") + m_statement;
}

QString DatabaseError::explained() const
{
    QString words;
    switch (m_reason) {
    case Reason::Locked:
        words = QStringLiteral("Die Datenbank ist gerade gesperrt (ein anderes Programm schreibt hinein). "
                               "Bitte in einigen Sekunden erneut versuchen.");
        break;
    case Reason::Full:
        words = QStringLiteral("Die Datenbank kann nicht geschrieben werden: der Datenträger ist voll. "
                               "Bitte Platz schaffen und erneut versuchen.");
        break;
    case Reason::Unreachable:
        // The message names the server already, in German; libpq's own text stays out of it.
        return m_message;
    case Reason::Other:
        return text();
    }
    return words + QStringLiteral("\n\nDetails: ") + text();
}
