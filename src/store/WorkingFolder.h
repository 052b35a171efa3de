#pragma once

#include "ServerConnection.h"
#include "core/Error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik::WorkingFolder {

// The folders the support files (report templates, help collection) are taken from, best
// first: the installed data folder beside the program, then the build tree, then the sources.
QStringList supportDirs();

// Creates a working folder: the data file, the local file linked to it, the demo data set
// when asked (laid around `currentYear`), and the support files. Refuses a folder that holds
// either database file already; on failure neither database file is left behind.
std::optional<Error> create(const QString &dir, bool demo, int currentYear,
                            const QStringList &sources = supportDirs());

// Creates a working folder whose master data live on a server: the local file linked to the
// server (no data file) and the support files. Refuses a folder that holds a local file;
// on failure no local file is left behind.
std::optional<Error> createLinked(const QString &dir, const ServerConnection::Settings &server,
                                  const QStringList &sources = supportDirs());

// Copies the support files into `dir` when the folder was last refreshed by an older program
// (or never), so that a per-user folder gets the templates and help of a new version.
std::optional<Error> refreshSupportFiles(const QString &dir, const QString &programVersion,
                                         const QStringList &sources = supportDirs());

// Whether the program can work in `dir`: it holds the local file and the data file that file
// links to, neither written by a newer program, and the folder and both files can be written
// (tried by writing, not by reading permission bits). The error says what is wrong and what
// to do. Nothing in the folder is changed either way.
std::optional<Error> check(const QString &dir);

// The file the write check of `dir` writes and removes again.
inline const QString WriteCheckName = QStringLiteral(".tarvik-write-check");

// Whether version text `a` is older than `b` ("2.0.1" < "2.1.0").
bool olderVersion(const QString &a, const QString &b);

} // namespace tarvik::WorkingFolder
