/*
 * Opens the connection to the data server and remembers the passwords that worked for the length
 * of the run. connect reads the server link from the local database, drops the old connection and
 * calls open, which first tries without asking and prompts only when the server wants a password.
 * The remembered passwords and the prompt are shared by the whole process.
 */
#include "ServerLogin.h"

#include "store/Connections.h"
#include "store/SharedData.h"

#include <QHash>
#include <QInputDialog>
#include <QLineEdit>

namespace tarvik::ServerLogin {

namespace {

// Per connection text, the password the user gave in this run of the program.
QHash<QString, QString> &passwords()
{
    static QHash<QString, QString> given;
    return given;
}

std::optional<QString> askUser(QWidget *parent, const QString &forWhom)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, QStringLiteral("Server Password"),
                                               QStringLiteral("Password for %1:").arg(forWhom), QLineEdit::Password,
                                               QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

PasswordPrompt &prompt()
{
    static PasswordPrompt p = askUser;
    return p;
}

} // namespace

void setPasswordPrompt(PasswordPrompt p)
{
    prompt() = p ? std::move(p) : PasswordPrompt(askUser);
}

void forgetPasswords()
{
    passwords().clear();
}

std::optional<Error> open(QWidget *parent, const ServerConnection::Settings &settings, QSqlDatabase &server,
                          bool &mayChange)
{
    const QString key = settings.text();
    const QString known = passwords().value(key);
    auto e = SharedData::openServer(settings, server, mayChange, known);
    // A failure with a remembered password is returned as it is; the prompt comes only after an
    // attempt without one.
    if (!e || !known.isEmpty())
        return e;
    // libpq's means gave none: ask, once per run.
    QString why;
    if (!ServerConnection::needsPassword(settings, why))
        return e;
    const QString user = settings.value(QStringLiteral("user"));
    const QString forWhom = (user.isEmpty() ? QString() : user + QStringLiteral(" at ")) + SharedData::describe(settings);
    const std::optional<QString> given = prompt()(parent, forWhom);
    // Cancelling, or an empty answer, returns the error of the first attempt.
    if (!given || given->isEmpty())
        return e;
    e = SharedData::openServer(settings, server, mayChange, *given);
    // Only a password that worked is kept, so after a mistyped one the next call asks again.
    if (!e)
        passwords().insert(key, *given);
    return e;
}

void disconnect(Context &ctx)
{
    if (!ctx.db.Data_Server.isValid())
        return;
    const QString name = ctx.db.Data_Server.connectionName();
    ctx.db.Data_Server.close();
    // The handle must be let go before removeDatabase, which otherwise finds the connection still
    // in use.
    ctx.db.Data_Server = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    ctx.g.Data_Read_Only = false;
}

std::optional<Error> connect(Context &ctx, QWidget *parent)
{
    Global_Variables &g = ctx.g;
    ServerConnection::Settings settings;
    if (auto e = SharedData::serverLink(ctx.db.Main_Database, settings))
        return e;
    // A link that cannot be read returns above and leaves the present connection open.
    disconnect(ctx);
    if (settings.isEmpty())
        return std::nullopt;
    bool mayChange = false;
    if (auto e = open(parent, settings, ctx.db.Data_Server, mayChange))
        return e;
    g.Data_Read_Only = !mayChange;
    return std::nullopt;
}

} // namespace tarvik::ServerLogin
