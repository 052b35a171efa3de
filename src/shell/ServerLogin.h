#pragma once

#include "core/Context.h"
#include "store/ServerConnection.h"

#include <QSqlDatabase>

#include <functional>
#include <optional>

class QWidget;

namespace tarvik::ServerLogin {

// Opens the server of `settings` for the desktop program. The password comes from libpq's
// own means (~/.pgpass, PGPASSFILE, a service file, peer or Kerberos); where the server asks
// for one they do not give, the user is asked once per run of the program: the answer is
// kept in memory for this run only, never stored, shown or logged.
std::optional<Error> open(QWidget *parent, const ServerConnection::Settings &settings, QSqlDatabase &server,
                          bool &mayChange);

// Connects the state to the server its local file links (Data_Server, Data_Read_Only);
// with no server link, an open server connection is closed.
std::optional<Error> connect(Context &ctx, QWidget *parent);
// Closes the state's server connection.
void disconnect(Context &ctx);

// What asks the user for a password (text: for whom); empty or cancelled gives an empty
// text. Tests put their own here.
using PasswordPrompt = std::function<std::optional<QString>(QWidget *parent, const QString &forWhom)>;
void setPasswordPrompt(PasswordPrompt prompt);
// Forgets the passwords given in this run.
void forgetPasswords();

} // namespace tarvik::ServerLogin
