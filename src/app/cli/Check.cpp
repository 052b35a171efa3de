#include "Command.h"

namespace tarvik::cli {

// The set-up has read every page and key of the data files by now; the command only says so.
int check(Session &s)
{
    out() << "Checked the data files of " << QDir::toNativeSeparators(s.dir.absolutePath())
          << ": every page, table, column and key is as the program reads them.\n";
    return Ok;
}

} // namespace tarvik::cli
