// Finishing what runs of this user that were killed left in a folder: the set of files that a
// journal there names, put in place whole or not at all in every folder it spans, and the
// temporaries of runs that no longer live. Only what this user's runs provably made is acted
// on: anything else is left as it is, and named in one line.
#pragma once

#include <memory>
#include <string>

#include "base/error_or.h"
#include "os/file_system.h"

// Where recovery says what it did: one line, without the program's name; standard error by
// default.
void SetRecoveryReport(void (*report)(const std::string &line));

// Recovers folder once a run, before the first file is written there. shown names the folder
// in messages, as the user's path does.
ErrorOr<void> RecoverFolderOnce(const std::shared_ptr<Folder> &folder, const std::string &shown);
// Recovers folder now, under its lock: what a placing does first, for a journal left there
// by a run killed since.
ErrorOr<void> RecoverFolder(const std::shared_ptr<Folder> &folder, const std::string &shown);
