/*
 * Holds one shared stream each for stdout and stderr, made on first use.
 */
#include "Cli.h"

namespace tarvik::cli {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

} // namespace tarvik::cli
