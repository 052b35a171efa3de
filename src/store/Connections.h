#pragma once

#include <QSqlDatabase>

namespace tarvik {

// The program's open database connections, beside the application state (which holds none):
// made by the program (or a test) with the state and handed on in the Context.
struct Connections
{
    QSqlDatabase Main_Database; // the local file with its linked data file attached
    // The master data's own connection when they live on a server (invalid when the data
    // file is attached to Main_Database).
    QSqlDatabase Data_Server;
    // Where the master data are read and written: the server, or Main_Database.
    const QSqlDatabase &masterData() const { return Data_Server.isValid() ? Data_Server : Main_Database; }
};

} // namespace tarvik
